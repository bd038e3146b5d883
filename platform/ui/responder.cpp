/*
 * Keeps the single process-wide responder pointer that setResponder swaps and responder() reads,
 * and gives pickFont its default of declining.
 */
#include "platform/ui/responder.h"

namespace ui {

namespace {
Responder* g_responder = nullptr;
}

Responder* setResponder(Responder* responder) {
    Responder* previous = g_responder;
    g_responder = responder;
    return previous;
}

std::optional<QFont> Responder::pickFont(const QString&, const QFont&, bool) {
    return std::nullopt;
}

Responder* responder() {
    return g_responder;
}

}  // namespace ui
