/*
 * Tests the settings object of an MDFe component: its defaults, the folders it works out and
 * creates for manifests and events, its INI form and its copying. Each test builds its own
 * component with the save path under the test folder, changes the settings through references,
 * then checks a returned path or what a second component received. That second component is newly
 * built, so the non-default values found in it can only have come from the INI or the copy. The
 * folder tests work on the real file system.
 */
#include "servicos/ROZaZEDo.h"

#include "OutroUsuario.h"
#include "TestSupport.h"
#include "ini/IniFile.h"
#include "util/GravacaoArquivo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
// PathSalvar points below the test folder, so a folder asked for without a path of its own is made
// there. The returned pointer owns the component, and references taken from its settings are good
// only while it lives.
std::unique_ptr<TROZaZEDo> ComponenteSalvando()
{
    auto c = TREZaVOv::Novo<TROZaZEDo>();
    c->Configuracoes().Arquivos().SetPathSalvar(PastaBaseTeste() + u"/salvar"_s);
    return c;
}
} // namespace

TEST(ConfiguracoesMDFe, Padroes)
{
    auto c = ComponenteSalvando();
    const TConfiguracoesMDFe &cfg = c->Configuracoes();
    EXPECT_EQ(cfg.SessaoIni, u"MDFe"_s);
    EXPECT_EQ(cfg.WebServices().ResourceName, u"ROZaZEDoServicos"_s);
    EXPECT_EQ(cfg.Geral().VersaoDF, TVersaoMDFe::ve300);
    const TArquivosConfMDFe &a = cfg.Arquivos();
    EXPECT_FALSE(a.EmissaoPathMDFe || a.SalvarApenasMDFeProcessados || a.NormatizarMunicipios || a.SalvarEvento);
    EXPECT_TRUE(a.PathMDFe.isEmpty() && a.PathEvento.isEmpty() && a.PathArquivoMunicipios.isEmpty());
    EXPECT_TRUE(a.Salvar);
}

// With AdicionarLiteral on, the base "/eventos" and teEncerramento give
// "/eventos/Evento/Encerramento", and the folder exists by the time the call returns. With the
// flag left at its default, neither word is added.
TEST(ConfiguracoesMDFe, PastaDeEventoComESemLiteral)
{
    auto c = ComponenteSalvando();
    TArquivosConfMDFe &a = c->Configuracoes().Arquivos();
    a.PathEvento = PastaBaseTeste() + u"/eventos"_s;
    a.AdicionarLiteral = true;
    const QString comLiteral = a.GetPathEvento(teEncerramento);
    EXPECT_TRUE(comLiteral.endsWith(u"/eventos/Evento/Encerramento"_s)) << comLiteral.toStdString();
    EXPECT_TRUE(QDir(comLiteral).exists());

    auto d = ComponenteSalvando();
    TArquivosConfMDFe &b = d->Configuracoes().Arquivos();
    b.PathEvento = PastaBaseTeste() + u"/outros"_s;
    const QString semLiteral = b.GetPathEvento(teCancelamento);
    // The search covers the whole path and minds letter case, so the name of the test folder must
    // not contain "Evento" or "Cancelamento" either.
    EXPECT_FALSE(semLiteral.contains(u"Evento"_s)) << semLiteral.toStdString();
    EXPECT_FALSE(semLiteral.contains(u"Cancelamento"_s));
}

// PathMDFe stays empty here, which makes GetPathMDFe fall back to PathSalvar and end the path with
// the literal "MDFe".
TEST(ConfiguracoesMDFe, PastaDoMDFeSemBaseFicaSobPathSalvar)
{
    auto c = ComponenteSalvando();
    TArquivosConfMDFe &a = c->Configuracoes().Arquivos();
    a.AdicionarLiteral = true;
    const QString pasta = a.GetPathMDFe();
    EXPECT_TRUE(pasta.startsWith(PastaBaseTeste() + u"/salvar"_s)) << pasta.toStdString();
    EXPECT_TRUE(pasta.endsWith(u"MDFe"_s));
    EXPECT_TRUE(QDir(pasta).exists());
}

// The folders of the manifests and their events are made only through the judged path. In a folder
// every user may write, another user's link at XML or their own XML folder gets no folder made in
// it, nor does their folder where an event's kind is added: the refusal names their folder.
TEST(ConfiguracoesMDFe, PastasFeitasSoPeloCaminhoJulgado)
{
    EXIGE_OUTRO_USUARIO();
    // The mode is set while the folder still belongs to the test, because only the owner or a
    // privileged user may change it. It is set apart from mkpath since the umask would trim it,
    // and 0777 means a folder wrongly made inside would succeed and be seen by the last check.
    const auto deOutro = [](const QString &pasta) {
        EXPECT_TRUE(QDir().mkpath(pasta));
        ::chmod(QFile::encodeName(pasta).constData(), 0777);
        DeOutroUsuario(pasta);
        return pasta;
    };
    struct Caso
    {
        const char *nome;
        // Applied after planting, so the planting itself runs under the temporary folder's own
        // mode.
        mode_t modoCompartilhada;
        // Makes what stands in the shared folder; returns the other user's folder.
        std::function<QString(const QDir &compartilhada)> planta;
        bool evento; // the event's folder is asked for, not the manifest's
        // Only the last name of the refused folder, as the message quotes it, not its full path.
        QString pastaRecusada;
    };
    const Caso casos[] = {
        {"xml_link_de_outro", 0777, [&](const QDir &c) {
             // The refusal must name the link, "XML", while the folder checked for new entries is
             // the link's target.
             const QString deles = deOutro(c.filePath(u"deles"_s));
             EXPECT_TRUE(QFile::link(deles, c.filePath(u"XML"_s)));
             DeOutroUsuario(c.filePath(u"XML"_s));
             return deles;
         }, false, u"XML"_s},
        {"xml_de_outro_com_sticky", 01777, [&](const QDir &c) { return deOutro(c.filePath(u"XML"_s)); }, false,
         u"XML"_s},
        {"tipo_de_evento_de_outro", 0700, [&](const QDir &c) {
             // Here the shared folder is private and XML is the test's own; the folder open to all
             // is Evento, one level further down. The refusal therefore comes at the event's kind,
             // not at XML.
             EXPECT_TRUE(c.mkpath(u"XML/Evento"_s));
             ::chmod(QFile::encodeName(c.filePath(u"XML/Evento"_s)).constData(), 0777);
             return deOutro(c.filePath(u"XML/Evento/Encerramento"_s));
         }, true, u"Encerramento"_s},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir temporaria(PastaBaseTeste() + u"/compartilhada-XXXXXX"_s);
        const QDir compartilhada(temporaria.path());
        const QString deles = caso.planta(compartilhada);
        // An ASSERT, since a case run with the wrong mode would prove nothing; a failure ends the
        // whole test, including the cases still to come.
        ASSERT_EQ(::chmod(QFile::encodeName(compartilhada.path()).constData(), caso.modoCompartilhada), 0);
        auto c = ComponenteSalvando();
        TArquivosConfMDFe &a = c->Configuracoes().Arquivos();
        a.AdicionarLiteral = true;
        // Both paths get the same base, so a case only picks which getter runs. For the event, XML
        // plus the literals leads to XML/Evento/Encerramento, the very folder planted by the last
        // case.
        a.PathMDFe = a.PathEvento = compartilhada.filePath(u"XML"_s);
        const QString mensagem = mensagemDe<EREZaVOvException>([&] {
            if (caso.evento)
                a.GetPathEvento(teEncerramento);
            else
                a.GetPathMDFe();
        });
        EXPECT_TRUE(mensagem.startsWith(u"Não foi possível criar a pasta \""_s)) << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(u"a pasta \"%1\" do caminho"_s.arg(caso.pastaRecusada)))
            << mensagem.toStdString();
        // Hidden entries count too, so a dot folder would also be caught; without NoDotAndDotDot
        // the list would hold "." and ".." and could not be empty.
        EXPECT_EQ(QDir(deles).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

TEST(ConfiguracoesMDFe, IniGravaELeAsChavesDoMDFe)
{
    auto c = ComponenteSalvando();
    TConfiguracoesMDFe &cfg = c->Configuracoes();
    // ve100 differs from the default ve300, so finding it in the second component proves it was
    // read.
    cfg.Geral().VersaoDF = TVersaoMDFe::ve100;
    TArquivosConfMDFe &a = cfg.Arquivos();
    a.SalvarEvento = true;
    a.EmissaoPathMDFe = true;
    a.PathMDFe = u"/x/mdfe"_s;
    a.PathEvento = u"/x/evento"_s;
    a.PathArquivoMunicipios = u"/x/mun.txt"_s;
    IniFile ini;
    cfg.GravarIni(ini);
    // The version is stored as the number "0" for ve100, not as the text "1.00".
    EXPECT_EQ(ini.ReadString(u"MDFe"_s, u"VersaoDF"_s), u"0"_s);
    EXPECT_EQ(ini.ReadString(u"MDFe"_s, u"SalvarEvento"_s), u"1"_s);
    EXPECT_EQ(ini.ReadString(u"MDFe"_s, u"PathEvento"_s), u"/x/evento"_s);

    auto d = ComponenteSalvando();
    d->Configuracoes().LerIni(ini);
    const TArquivosConfMDFe &b = d->Configuracoes().Arquivos();
    EXPECT_EQ(d->Configuracoes().Geral().VersaoDF, TVersaoMDFe::ve100);
    EXPECT_TRUE(b.SalvarEvento && b.EmissaoPathMDFe);
    // The two flags left off must come back off, which would show a reader that mixes up the keys.
    EXPECT_FALSE(b.SalvarApenasMDFeProcessados || b.NormatizarMunicipios);
    EXPECT_EQ(b.PathMDFe, u"/x/mdfe"_s);
    EXPECT_EQ(b.PathArquivoMunicipios, u"/x/mun.txt"_s);
}

TEST(ConfiguracoesMDFe, IniSemAsChavesMantemOsValores)
{
    auto c = ComponenteSalvando();
    TArquivosConfMDFe &a = c->Configuracoes().Arquivos();
    // The values set before reading are not the defaults, so a reader that resets an absent key to
    // its default is caught as well as one that overwrites it.
    a.NormatizarMunicipios = true;
    a.PathMDFe = u"/manter"_s;
    c->Configuracoes().Geral().VersaoDF = TVersaoMDFe::ve100;
    // PathMDFe stands under another section and must not be picked up; the MDFe section holds
    // nothing but an invalid version.
    const IniFile ini = IniFile::FromText(u"[Outra]\nPathMDFe=/nao\n[MDFe]\nVersaoDF=7\n"_s);
    c->Configuracoes().LerIni(ini);
    EXPECT_TRUE(a.NormatizarMunicipios);
    EXPECT_EQ(a.PathMDFe, u"/manter"_s);
    EXPECT_EQ(c->Configuracoes().Geral().VersaoDF, TVersaoMDFe::ve100); // 7 is no version
}

TEST(ConfiguracoesMDFe, AssignCopiaOsValoresDoMDFe)
{
    auto c = ComponenteSalvando();
    TConfiguracoesMDFe &o = c->Configuracoes();
    o.Geral().VersaoDF = TVersaoMDFe::ve100;
    o.Arquivos().EmissaoPathMDFe = true;
    o.Arquivos().SalvarEvento = true;
    o.Arquivos().SalvarApenasMDFeProcessados = true;
    o.Arquivos().NormatizarMunicipios = true;
    o.Arquivos().PathMDFe = u"/a"_s;
    o.Arquivos().PathEvento = u"/b"_s;
    o.Arquivos().PathArquivoMunicipios = u"/c"_s;
    o.WebServices().SetUF(u"MG"_s);

    auto d = ComponenteSalvando();
    d->Configuracoes().Assign(o);
    const TConfiguracoesMDFe &n = d->Configuracoes();
    EXPECT_EQ(n.Geral().VersaoDF, TVersaoMDFe::ve100);
    EXPECT_TRUE(n.Arquivos().EmissaoPathMDFe && n.Arquivos().SalvarEvento && n.Arquivos().SalvarApenasMDFeProcessados
                && n.Arquivos().NormatizarMunicipios);
    // Joining the three paths checks them at once and in order: swapping the first two would give
    // "/b/a/c".
    EXPECT_EQ(n.Arquivos().PathMDFe + n.Arquivos().PathEvento + n.Arquivos().PathArquivoMunicipios, u"/a/b/c"_s);
    EXPECT_EQ(n.WebServices().UF(), u"MG"_s);
}
