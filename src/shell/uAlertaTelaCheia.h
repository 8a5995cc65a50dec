#pragma once

#include "uAlerta.h"

#include <functional>

// The full-screen twin of the message dialog, for point-of-sale touch screens: the same
// kinds, keys and clicks in larger type, filling the screen.
class TFAlertaTelaCheia : public TFAlerta
{
    Q_OBJECT

public:
    explicit TFAlertaTelaCheia(QWidget *parent = nullptr);
};

// The module name this program runs as.
inline constexpr char16_t ModuloPrograma[] = u"RETAGUARDA";

// Whether ExibeAlerta uses the full-screen dialog: only for the module "PDV", and then as
// the configuration says. Any failure of the configuration read answers false.
bool UsaAlertaTelaCheia();
bool UsaAlertaTelaCheia(const QString &modulo);

// Where the configuration's full-screen flag is read from (registered by the data layer
// once the configuration exists). Without one the flag reads false.
void DefineLeituraAlertaTelaCheia(std::function<bool()> leitura);

bool ExibeAlertaTelaCheia(const QString &Texto, TTipoAlerta Tipo,
                          const QString &CaptionConfirmar = QString(),
                          const QString &CaptionCancelar = QString());
