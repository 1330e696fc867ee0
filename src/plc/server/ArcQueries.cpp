#include "plc/server/TranslatorRequest.h"

namespace scada {

QByteArray ArcQuery(const QByteArray &command, TranslatorRequest &req)
{
    Q_UNUSED(command);
    Q_UNUSED(req);
    return {};
}

} // namespace scada
