#pragma once

#include <QString>

class TCiot;
class TCiotConfiguracao;
struct TEnderecosAgenciaCiot;

// Whether the address a stored row was declared at (url_usada) may take a request with the
// row's credentials: only when it is an address the services configuration (the agency's
// built-in bases) or the CIOT settings hold for the row's route and environment. A row without
// an environment of its own, or without an address (the services configuration's one for its
// environment), or of a route that does not send to it, passes. Empty when it may; else the text
// for the user, and nothing may be sent. The settings may be null (none stored).
QString RecusaDoEnderecoUsado(const TCiot &ciot, const TCiotConfiguracao *configuracao,
                              const TEnderecosAgenciaCiot &enderecos);

// Whether two addresses are the same, their user information aside: the same text but for the
// letter case of the scheme and host and for a trailing "/".
bool MesmoEnderecoCiot(const QString &a, const QString &b);
