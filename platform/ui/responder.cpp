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

Responder* responder() {
    return g_responder;
}

}  // namespace ui
