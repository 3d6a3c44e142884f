/*
 * Formats a server address as one line for messages, for example host/shop (till).
 */
#include "ServerAddress.h"

QString ServerAddress::describe() const
{
    return QStringLiteral("%1/%2 (%3)").arg(server, database, user);
}
