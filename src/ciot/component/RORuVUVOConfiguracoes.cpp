#include "RORuVUVOConfiguracoes.h"

using namespace Qt::StringLiterals;

// The built-in service-address list is a resource of this library: registered here, in the
// global namespace, since nothing else references it.
static void RegistraListaDeServicos()
{
    Q_INIT_RESOURCE(ciotservicos);
}

void TGeralConfCIOT::Assign(const TGeralConf &origem)
{
    TGeralConf::Assign(origem);
    if (const auto *o = dynamic_cast<const TGeralConfCIOT *>(&origem)) {
        VersaoDF = o->VersaoDF;
        Integradora = o->Integradora;
        Usuario = o->Usuario;
        Senha = o->Senha;
        CNPJEmitente = o->CNPJEmitente;
        HashIntegrador = o->HashIntegrador;
    }
}

void TArquivosConfCIOT::Assign(const TArquivosConf &origem)
{
    TArquivosConf::Assign(origem);
    if (const auto *o = dynamic_cast<const TArquivosConfCIOT *>(&origem)) {
        EmissaoPathCIOT = o->EmissaoPathCIOT;
        PathCIOT = o->PathCIOT;
    }
}

QString TArquivosConfCIOT::GetPathCIOT(TDateTime data, const QString &cnpj)
{
    return GetPath(PathCIOT, u"CIOT"_s, cnpj, {}, data, {});
}

TConfiguracoesCIOT::TConfiguracoesCIOT(TREZaVOv *owner) : TConfiguracoes(owner)
{
    RegistraListaDeServicos();
    SessaoIni = u"CIOT"_s;
}

void TConfiguracoesCIOT::Assign(const TConfiguracoes &o)
{
    Geral().Assign(o.Geral());
    WebServices().Assign(o.WebServices());
    Certificados().Assign(o.Certificados());
    Arquivos().Assign(o.Arquivos());
}

std::unique_ptr<TGeralConf> TConfiguracoesCIOT::CreateGeralConf()
{
    return std::make_unique<TGeralConfCIOT>(this);
}

std::unique_ptr<TWebServicesConf> TConfiguracoesCIOT::CreateWebServicesConf()
{
    auto ws = TConfiguracoes::CreateWebServicesConf();
    ws->ResourceName = u"RORuVUVOServicos"_s;
    return ws;
}

std::unique_ptr<TArquivosConf> TConfiguracoesCIOT::CreateArquivosConf()
{
    return std::make_unique<TArquivosConfCIOT>(this);
}
