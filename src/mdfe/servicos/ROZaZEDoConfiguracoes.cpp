/*
 * Extends the common configuration with the MDF-e settings: each group copies, saves and loads its
 * own fields after the base class has handled the shared ones. TConfiguracoesMDFe supplies the
 * MDF-e variants of the groups through its Create methods and sets the ini section name that their
 * reading and writing use. The archive group also turns its base folders into the destination
 * folder of a manifest or an event, using the issuer and the date.
 */
#include "servicos/ROZaZEDoConfiguracoes.h"

#include "REZaVOv.h"
#include "ini/IniFile.h"
#include "util/GravacaoArquivo.h"

#include <QDir>

using namespace Qt::StringLiterals;

void TGeralConfMDFe::Assign(const TGeralConf &origem)
{
    TGeralConf::Assign(origem);
    // A source of another configuration type has no VersaoDF, so the current value stays and only
    // the common fields are copied.
    if (const auto *mdfe = dynamic_cast<const TGeralConfMDFe *>(&origem))
        VersaoDF = mdfe->VersaoDF;
}

void TGeralConfMDFe::GravarIni(IniFile &ini) const
{
    TGeralConf::GravarIni(ini);
    ini.WriteInteger(Configuracoes()->SessaoIni, u"VersaoDF"_s, int(VersaoDF));
}

void TGeralConfMDFe::LerIni(const IniFile &ini)
{
    TGeralConf::LerIni(ini);
    const int lido = ini.ReadInteger(Configuracoes()->SessaoIni, u"VersaoDF"_s, int(VersaoDF));
    // The number is checked before the cast, so a value in the ini that is neither ve100 nor ve300
    // leaves the current version in place instead of producing an invalid enum.
    if (lido == int(TVersaoMDFe::ve100) || lido == int(TVersaoMDFe::ve300))
        VersaoDF = TVersaoMDFe(lido);
}

void TArquivosConfMDFe::Assign(const TArquivosConf &origem)
{
    TArquivosConf::Assign(origem);
    const auto *o = dynamic_cast<const TArquivosConfMDFe *>(&origem);
    // With a source of another type, the copy ends after the common fields and the MDF-e ones keep
    // their values.
    if (!o)
        return;
    EmissaoPathMDFe = o->EmissaoPathMDFe;
    SalvarApenasMDFeProcessados = o->SalvarApenasMDFeProcessados;
    NormatizarMunicipios = o->NormatizarMunicipios;
    PathMDFe = o->PathMDFe;
    PathEvento = o->PathEvento;
    PathArquivoMunicipios = o->PathArquivoMunicipios;
    SalvarEvento = o->SalvarEvento;
}

void TArquivosConfMDFe::GravarIni(IniFile &ini) const
{
    TArquivosConf::GravarIni(ini);
    const QString s = Configuracoes()->SessaoIni;
    ini.WriteBool(s, u"SalvarEvento"_s, SalvarEvento);
    ini.WriteBool(s, u"SalvarApenasMDFeProcessados"_s, SalvarApenasMDFeProcessados);
    ini.WriteBool(s, u"EmissaoPathMDFe"_s, EmissaoPathMDFe);
    ini.WriteBool(s, u"NormatizarMunicipios"_s, NormatizarMunicipios);
    ini.WriteString(s, u"PathMDFe"_s, PathMDFe);
    ini.WriteString(s, u"PathEvento"_s, PathEvento);
    ini.WriteString(s, u"PathArquivoMunicipios"_s, PathArquivoMunicipios);
}

void TArquivosConfMDFe::LerIni(const IniFile &ini)
{
    TArquivosConf::LerIni(ini);
    const QString s = Configuracoes()->SessaoIni;
    // Each current value is passed as the default, so a key absent from the ini keeps what the
    // object already holds.
    SalvarEvento = ini.ReadBool(s, u"SalvarEvento"_s, SalvarEvento);
    SalvarApenasMDFeProcessados = ini.ReadBool(s, u"SalvarApenasMDFeProcessados"_s, SalvarApenasMDFeProcessados);
    EmissaoPathMDFe = ini.ReadBool(s, u"EmissaoPathMDFe"_s, EmissaoPathMDFe);
    NormatizarMunicipios = ini.ReadBool(s, u"NormatizarMunicipios"_s, NormatizarMunicipios);
    PathMDFe = ini.ReadString(s, u"PathMDFe"_s, PathMDFe);
    PathEvento = ini.ReadString(s, u"PathEvento"_s, PathEvento);
    PathArquivoMunicipios = ini.ReadString(s, u"PathArquivoMunicipios"_s, PathArquivoMunicipios);
}

QString TArquivosConfMDFe::GetPathMDFe(TDateTime data, const QString &cnpj, const QString &ie)
{
    return GetPath(PathMDFe, u"MDFe"_s, cnpj, ie, data, u"MDFe"_s);
}

// With AdicionarLiteral on, the event type's name becomes one more folder level: a GetPath result
// of "/docs/Evento" becomes "/docs/Evento/" plus that name. Throws EREZaVOvException when that
// last folder cannot be created.
QString TArquivosConfMDFe::GetPathEvento(TZORoTipoEvento tipoEvento, const QString &cnpj, const QString &ie,
                                         TDateTime data)
{
    const TREZaVOv *dono = Configuracoes()->Owner();
    QString caminho = GetPath(PathEvento, u"Evento"_s, cnpj, ie, data, dono ? dono->GetNomeModeloDFe() : QString());
    if (AdicionarLiteral) {
        if (!caminho.endsWith(u'/'))
            caminho += u'/';
        caminho += TipoEventoToNome(tipoEvento);
        // An empty reason means success; any other text goes into the exception, so no caller
        // receives a path whose creation failed.
        if (const QString motivo = CriaPastaGravacao(caminho, PapelDaPasta::DeDocumentos); !motivo.isEmpty())
            throw EREZaVOvException(MensagemPastaNaoCriada(caminho, motivo));
    }
    return caminho;
}

TConfiguracoesMDFe::TConfiguracoesMDFe(TREZaVOv *owner) : TConfiguracoes(owner)
{
    SessaoIni = u"MDFe"_s;
}

std::unique_ptr<TWebServicesConf> TConfiguracoesMDFe::CreateWebServicesConf()
{
    // The base object is kept and only its resource name changes, so no MDF-e subclass is needed
    // here.
    auto ws = TConfiguracoes::CreateWebServicesConf();
    ws->ResourceName = u"ROZaZEDoServicos"_s;
    return ws;
}

std::unique_ptr<TGeralConf> TConfiguracoesMDFe::CreateGeralConf()
{
    return std::make_unique<TGeralConfMDFe>(this);
}

std::unique_ptr<TArquivosConf> TConfiguracoesMDFe::CreateArquivosConf()
{
    return std::make_unique<TArquivosConfMDFe>(this);
}
