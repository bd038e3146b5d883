#include "platform/engine/engine_error.h"

namespace engine {

EngineError::EngineError(int code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
{
}

}  // namespace engine
