/*
 * Holds, copies and persists the settings of the CIOT component: the provider account, the file
 * folders and the name of the service-address list. Each settings group runs its base class step
 * first and then handles its own fields in INI section "CIOT". TConfiguracoesCIOT builds the
 * derived groups in its Create methods, and its typed accessors cast to those types. Copying goes
 * group by group, each group deciding which fields its source can supply.
 */
#include "RORuVUVOConfiguracoes.h"

#include "ini/IniFile.h"

using namespace Qt::StringLiterals;

namespace {
const QString kSecaoCIOT = u"CIOT"_s;
} // namespace

// The built-in service-address list is a resource of this library: registered here, in the
// global namespace, since nothing else references it.
static void RegistraListaDeServicos()
{
    Q_INIT_RESOURCE(ciotservicos);
}

void TGeralConfCIOT::Assign(const TGeralConf &origem)
{
    TGeralConf::Assign(origem);
    // A plain TGeralConf source supplies only the base fields; the provider account here then
    // keeps its values.
    if (const auto *o = dynamic_cast<const TGeralConfCIOT *>(&origem)) {
        VersaoDF = o->VersaoDF;
        Integradora = o->Integradora;
        Usuario = o->Usuario;
        Senha = o->Senha;
        CNPJEmitente = o->CNPJEmitente;
        HashIntegrador = o->HashIntegrador;
    }
}

void TGeralConfCIOT::GravarIni(IniFile &ini) const
{
    TGeralConf::GravarIni(ini);
    // Provider and version are stored as enum numbers, so reordering either enum changes what
    // existing INI files mean.
    ini.WriteInteger(kSecaoCIOT, u"Integradora"_s, int(Integradora));
    ini.WriteInteger(kSecaoCIOT, u"VersaoDF"_s, int(VersaoDF));
    ini.WriteString(kSecaoCIOT, u"Usuario"_s, Usuario);
    GravarSenha(ini, kSecaoCIOT, u"Senha"_s, Senha.toUtf8());
    ini.WriteString(kSecaoCIOT, u"CNPJEmitente"_s, CNPJEmitente);
    ini.WriteString(kSecaoCIOT, u"HashIntegrador"_s, HashIntegrador);
}

void TGeralConfCIOT::LerIni(const IniFile &ini)
{
    TGeralConf::LerIni(ini);
    const int integradora = ini.ReadInteger(kSecaoCIOT, u"Integradora"_s, int(Integradora));
    // A provider added to the enum after iANTT is ignored on reading until this upper bound moves.
    if (integradora >= iNone && integradora <= iANTT)
        Integradora = TCIOTIntegradora(integradora);
    if (ini.ReadInteger(kSecaoCIOT, u"VersaoDF"_s, int(VersaoDF)) == ve500)
        VersaoDF = ve500;
    Usuario = ini.ReadString(kSecaoCIOT, u"Usuario"_s, Usuario);
    // No stored password leaves the current one alone; the bytes are UTF-8 to match toUtf8() in
    // GravarIni.
    if (const auto senha = LerSenha(ini, kSecaoCIOT, u"Senha"_s))
        Senha = QString::fromUtf8(*senha);
    CNPJEmitente = ini.ReadString(kSecaoCIOT, u"CNPJEmitente"_s, CNPJEmitente);
    HashIntegrador = ini.ReadString(kSecaoCIOT, u"HashIntegrador"_s, HashIntegrador);
}

void TArquivosConfCIOT::Assign(const TArquivosConf &origem)
{
    TArquivosConf::Assign(origem);
    if (const auto *o = dynamic_cast<const TArquivosConfCIOT *>(&origem)) {
        EmissaoPathCIOT = o->EmissaoPathCIOT;
        PathCIOT = o->PathCIOT;
    }
}

void TArquivosConfCIOT::GravarIni(IniFile &ini) const
{
    TArquivosConf::GravarIni(ini);
    ini.WriteBool(kSecaoCIOT, u"EmissaoPathCIOT"_s, EmissaoPathCIOT);
    ini.WriteString(kSecaoCIOT, u"PathCIOT"_s, PathCIOT);
}

void TArquivosConfCIOT::LerIni(const IniFile &ini)
{
    TArquivosConf::LerIni(ini);
    EmissaoPathCIOT = ini.ReadBool(kSecaoCIOT, u"EmissaoPathCIOT"_s, EmissaoPathCIOT);
    PathCIOT = ini.ReadString(kSecaoCIOT, u"PathCIOT"_s, PathCIOT);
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
    // Geral() casts to TGeralConfCIOT with an unchecked static_cast, so this must create that type
    // or one derived from it.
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
    // The same unchecked cast in Arquivos() depends on this type.
    return std::make_unique<TArquivosConfCIOT>(this);
}
