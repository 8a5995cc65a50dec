#include "cFuncoesModuloCIOT.h"

#include "Exception.h"
#include "uModulos.h"

#include <QDialog>

using namespace Qt::StringLiterals;

namespace {
const QString kModulo = u"CIOT"_s;
const QString kTabela = u"ciot"_s;

TJanelasCIOT &Janelas()
{
    static TJanelasCIOT janelas;
    return janelas;
}

[[noreturn]] void Indisponivel()
{
    throw Exception(u"Esta função não está disponível nesta instalação."_s);
}

void Exibe(std::unique_ptr<QDialog> janela)
{
    if (!janela)
        Indisponivel();
    janela->exec();
}

void CriarDM()
{
    ChamaRotinaModulo(
        kModulo, kTabela, u"CriarDM"_s,
        [] {
            if (Janelas().CriarDM)
                Janelas().CriarDM();
        },
        false);
}
} // namespace

void TmCIOT::DefineJanelas(TJanelasCIOT janelas)
{
    Janelas() = std::move(janelas);
}

void TmCIOT::ChamaLista()
{
    ChamaRotinaModulo(kModulo, kTabela, u"ChamaLista"_s, [] {
        CriarDM();
        if (!Janelas().Lista)
            Indisponivel();
        Exibe(Janelas().Lista(kModulo));
    });
}

void TmCIOT::ChamaConfiguracao()
{
    ChamaRotinaModulo(
        kModulo, kTabela, u"ChamaConfiguracao"_s,
        [] {
            if (!Janelas().Configuracao)
                Indisponivel();
            Exibe(Janelas().Configuracao());
        },
        false);
}

void TmCIOT::ChamaListaPorDocumento(const QString &TipoDoc, qint32 CodDoc)
{
    ChamaRotinaModulo(
        kModulo, kTabela, u"ChamaListaPorDocumento"_s,
        [&] {
            if (!Janelas().ListaPorDocumento)
                Indisponivel();
            Exibe(Janelas().ListaPorDocumento(TipoDoc, CodDoc));
        },
        false);
}

void TmCIOT::RegistraRotinas()
{
    RegistraRotina(TRotinaModulo::ListaCIOT, &TmCIOT::ChamaLista);
    RegistraRotina(TRotinaModulo::ConfiguracaoCIOT, &TmCIOT::ChamaConfiguracao);
    RegistraRotinaDocumento(TRotinaDocumento::ListaCiotDocumento, &TmCIOT::ChamaListaPorDocumento);
}
