/*
 * Tests the component's lookup of service addresses and schema files, its file writing, its error
 * and e-mail paths and its time zone. A component comes from ComLista, which picks the service
 * list by name, or from ComFixture, which points it at an INI file of test data. The lookups take
 * the wanted version by reference and overwrite it with the one found. Saved files and schemas
 * land under PastaBaseTeste, and a log handler that marks an error as handled changes how the
 * component reports it.
 */
#include "REZaVOv.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
// Fixes two answers that the component takes from overridable methods, so a test chooses the
// schema name directly. While Schema is empty, the version returned comes from the service list
// alone.
class TComponenteTeste : public TREZaVOv
{
public:
    QString Schema;   // schema name of every service, empty for none
    QString NomeServicoToNomeSchema(const QString &) const override { return Schema; }
    QString GetNomeModeloDFe() const override { return u"MDFe"_s; }
};

// resource names the service list to read. A name that does not exist is only reported at the
// first lookup, which the test for a missing resource relies on.
std::unique_ptr<TComponenteTeste> ComLista(const QString &resource = u"ROZaZEDoServicos"_s)
{
    auto c = TREZaVOv::Novo<TComponenteTeste>();
    c->Configuracoes().WebServices().ResourceName = resource;
    return c;
}

// The resource keeps the name "Fixture" because the error messages quote it, while SetIniServicos
// supplies the content.
std::unique_ptr<TComponenteTeste> ComFixture()
{
    auto c = ComLista(u"Fixture"_s);
    c->Configuracoes().Arquivos().SetIniServicos(
        PastaTestes() + u"/dfe/unit/data/servicos/redirecionamentos.ini"_s);
    return c;
}

// The files are created empty, as these tests only need their names. A failed ASSERT_TRUE leaves
// this helper only; the calling test goes on.
void CriaSchemas(const QStringList &nomes)
{
    const QString pasta = QDir(PastaBaseTeste()).filePath(u"Schemas"_s);
    QDir().mkpath(pasta);
    for (const QString &n : nomes) {
        QFile f(QDir(pasta).filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
}
} // namespace

TEST(ListaDeServicos, ResourceMDFeRedirecionaParaSVRS)
{
    // SP is served through a redirection to the SVRS section, and the exact version match keeps
    // 3.00.
    auto c = ComLista();
    double versao = 3.00;
    QString url;
    c->LerServicoDeParams(u"MDFe"_s, u"SP"_s, taHomologacao, u"MDFeRecepcao"_s, versao, url);
    EXPECT_EQ(url, u"https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeRecepcao/MDFeRecepcao.asmx"_s);
    EXPECT_DOUBLE_EQ(versao, 3.00);

    // 2.50 is not listed, so the highest version not above it is taken, 1.00, and written back to
    // versao. That is why versao is set again before the next lookup by reference.
    versao = 2.50;
    c->LerServicoDeParams(u"MDFe"_s, u"AC"_s, taProducao, u"MDFeStatusServico"_s, versao, url);
    EXPECT_EQ(url, u"https://mdfe.svrs.rs.gov.br/ws/MDFeStatusServico/MDFeStatusServico.asmx"_s);
    EXPECT_DOUBLE_EQ(versao, 1.00);

    EXPECT_EQ(c->LerURLDeParams(u"MDFe"_s, u"TO"_s, taProducao, u"URL-QRCode"_s, 0),
              u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode"_s);
    EXPECT_DOUBLE_EQ(c->LerVersaoDeParams(u"MDFe"_s, u"RS"_s, taHomologacao, u"MDFeRecepcaoSinc"_s, 3.00), 3.00);

    // Below the lowest listed version nothing qualifies. The message names the section reached
    // after the redirection, not the one for SP.
    versao = 0.50;
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] {
                  c->LerServicoDeParams(u"MDFe"_s, u"SP"_s, taHomologacao, u"MDFeRecepcao"_s, versao, url);
              }),
              u"URL para o serviço \"MDFeRecepcao\" não encontrada na sessão \"MDFe_SVRS_H\" no arquivo \"ROZaZEDoServicos\""_s);
}

// One lookup in the fixture list. When erro is set, url and versaoEsperada are not looked at.
struct CasoLista
{
    const char *nome;
    QString uf;
    QString servico;
    double versao;
    QString url;            // expected, when no error
    double versaoEsperada;
    QString erro;           // expected message, when an error
};
class ListaFixture : public ::testing::TestWithParam<CasoLista> {};
TEST_P(ListaFixture, Resolve)
{
    auto c = ComFixture();
    const CasoLista &caso = GetParam();
    // A copy, since the lookup rewrites its version argument and the test parameter is const.
    double versao = caso.versao;
    QString url, servico, acao;
    const auto chamada = [&] {
        c->LerServicoDeParams(u"MDFe"_s, caso.uf, taHomologacao, caso.servico, versao, url, servico, acao);
    };
    if (!caso.erro.isEmpty()) {
        EXPECT_EQ(mensagemDe<EREZaVOvException>(chamada), caso.erro);
        return;
    }
    chamada();
    EXPECT_EQ(url, caso.url);
    EXPECT_DOUBLE_EQ(versao, caso.versaoEsperada);
}
// For SP, MDFeRecepcao is found at 3.00 and, when 2.00 is asked for, at 1.00; MDFeStatusServico
// sits under a key without a version and keeps the 3.00 asked for. The error cases cover a
// redirection that loops, a section missing at the start or after a redirection, and a section
// without an address. The first field becomes the test name, so it may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, ListaFixture, ::testing::Values(
    // Section and key names in another letter case are still found.
    CasoLista{"versao_exata", u"SP"_s, u"MDFeRecepcao"_s, 3.00, u"https://hub.example/recepcao-3"_s, 3.00, {}},
    CasoLista{"maior_nao_acima", u"SP"_s, u"MDFeRecepcao"_s, 2.00, u"https://hub.example/recepcao-1"_s, 1.00, {}},
    CasoLista{"chave_sem_versao", u"SP"_s, u"MDFeStatusServico"_s, 3.00, u"https://hub.example/status-sem-versao"_s, 3.00, {}},
    CasoLista{"circular", u"RJ"_s, u"MDFeRecepcao"_s, 3.00, {}, 0,
              u"Redirecionamento circular detectado: Sessão \"mdfe_a_h\" no arquivo \"Fixture\""_s},
    CasoLista{"secao_ausente_por_uf", u"XX"_s, u"MDFeRecepcao"_s, 3.00, {}, 0,
              u"Sessão \"MDFe_XX_H\", não encontrada no arquivo \"Fixture\""_s},
    CasoLista{"secao_ausente_redirecionada", u"PR"_s, u"MDFeRecepcao"_s, 3.00, {}, 0,
              u"Sessão \"MDFe_NADA_H\", não encontrada no arquivo \"Fixture\""_s},
    CasoLista{"sem_usar", u"MG"_s, u"MDFeRecepcao"_s, 3.00, {}, 0,
              u"URL para o serviço \"MDFeRecepcao\" não encontrada na sessão \"MDFe_MG_H\" no arquivo \"Fixture\""_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ListaDeServicos, WsdlEVersaoDoSchema)
{
    auto c = ComFixture();
    double versao = 3.00;
    QString url, servico, acao;
    // This overload also returns the service namespace and the action; the action is expected
    // empty for this entry.
    c->LerServicoDeParams(u"MDFe"_s, u"ES"_s, taHomologacao, u"MDFeRecepcao"_s, versao, url, servico, acao);
    EXPECT_EQ(url, u"https://es.example/recepcao-3"_s);
    EXPECT_EQ(servico, u"http://ns.example/wsdl/MDFeRecepcao"_s);
    EXPECT_TRUE(acao.isEmpty());

    // With a schema file for the service, its version is the one returned.
    c->Schema = u"enviMDFe"_s;
    CriaSchemas({u"enviMDFe_v1.00.xsd"_s, u"enviMDFe_v2.00.xsd"_s});
    // Two versions are at play. The address is looked up with the 3.00 asked for, giving
    // recepcao-3, and versao then becomes 2.00, the highest schema file not above 3.00. Looking up
    // the address with 2.00 would have given recepcao-1.
    versao = 3.00;
    c->LerServicoDeParams(u"MDFe"_s, u"SP"_s, taHomologacao, u"MDFeRecepcao"_s, versao, url);
    EXPECT_EQ(url, u"https://hub.example/recepcao-3"_s);
    EXPECT_DOUBLE_EQ(versao, 2.00);
}

TEST(ListaDeServicos, ArgumentosVaziosERecursoAusente)
{
    auto c = ComLista();
    double v = 3;
    QString url;
    // The empty model and the empty UF are reported rather than the unknown service X, so these
    // checks come before the lookup.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->LerServicoDeParams({}, u"SP"_s, taProducao, u"X"_s, v, url); }),
              u"ModeloDFe não pode ser vazio"_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->LerServicoDeParams(u"MDFe"_s, {}, taProducao, u"X"_s, v, url); }),
              u"UF não pode ser vazia"_s);
    auto semRecurso = ComLista(u"Inexistente"_s);
    EXPECT_EQ(mensagemDe([&] { semRecurso->LerServicoDeParams(u"MDFe"_s, u"SP"_s, taProducao, u"X"_s, v, url); }),
              u"Recurso não encontrado: Inexistente"_s);
}

TEST(LocalizarArquivoSchema, VersaoMaisProximaEPastaVazia)
{
    auto c = ComLista();
    double versao = 2.00;
    QString arquivo;
    // PathSchemas ends in a separator, so the expected paths below are plain concatenations.
    const QString pasta = c->Configuracoes().Arquivos().PathSchemas();
    // A folder without schemas is an error. A folder whose schemas are all too new is not: it
    // gives version 0 and an empty name, as checked further down.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->LocalizarArquivoSchema(u"mdfe"_s, versao, arquivo); }),
              u"Nenhum arquivo de Schema encontrado na pasta: \r\n"_s + pasta);

    // The third name shares the "mdfe" prefix but is another schema, so a match on the prefix
    // alone would not do.
    CriaSchemas({u"mdfe_v1.00.xsd"_s, u"mdfe_v3.00.xsd"_s, u"mdfeModalRodoviario_v3.00.xsd"_s});
    // 2.00 lies between 1.00 and 3.00 and the search only goes downwards, so 1.00 is chosen and
    // written back to versao.
    c->LocalizarArquivoSchema(u"mdfe"_s, versao, arquivo);
    EXPECT_DOUBLE_EQ(versao, 1.00);
    EXPECT_EQ(arquivo, pasta + u"mdfe_v1.00.xsd"_s);
    versao = 3.00;
    c->LocalizarArquivoSchema(u"MDFE"_s, versao, arquivo);   // the exact name, any letter case
    EXPECT_DOUBLE_EQ(versao, 3.00);
    EXPECT_EQ(arquivo, pasta + u"mdfe_v3.00.xsd"_s);
    versao = 2.00;
    c->LocalizarArquivoSchema(u"MDFe"_s, versao, arquivo);   // the closest version, any letter case too
    EXPECT_DOUBLE_EQ(versao, 1.00);
    EXPECT_EQ(arquivo, pasta + u"mdfe_v1.00.xsd"_s);
    // Nothing lies at or below 0.50, so both outputs are cleared instead of keeping the values of
    // the previous call.
    versao = 0.50;
    c->LocalizarArquivoSchema(u"mdfe"_s, versao, arquivo);
    EXPECT_DOUBLE_EQ(versao, 0);
    EXPECT_TRUE(arquivo.isEmpty());
    // The version is the text between "_v" and the extension; a name without that part gives an
    // empty string.
    EXPECT_EQ(c->ExtrairVersaoSchema(u"a_v3.00.xsd"_s), u"3.00"_s);
    EXPECT_EQ(c->ExtrairVersaoSchema(u"sem.xsd"_s), QString());
}

TEST(Gravar, PastaECodificacao)
{
    auto c = ComLista();
    // With no folder given, the file goes to Docs. The text gets a UTF-8 declaration and its
    // accents become two bytes each: ç is c3 a7 and ã is c3 a3.
    ASSERT_TRUE(c->Gravar(u"a.xml"_s, u"<a>ação</a>"_s));
    EXPECT_EQ(LeArquivo(PastaBaseTeste() + u"/Docs/a.xml"_s),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>a\xc3\xa7\xc3\xa3o</a>");

    const QString outra = QDir(PastaBaseTeste()).filePath(u"outra"_s);
    // The old declaration is replaced because the bytes written are UTF-8, and the "<->" marks are
    // dropped on the way.
    ASSERT_TRUE(c->Gravar(u"b.xml"_s, u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><b>ç<-><-></b>"_s, outra));
    EXPECT_EQ(LeArquivo(outra + u"/b.xml"_s), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><b>\xc3\xa7</b>");

    // Flagged or declared UTF-8: written as it stands.
    const QString declarado = u"<?xml version=\"1.0\" encoding=\"utf-8\"?><c/>"_s;
    // A name that brings its own path wins over the folder argument, so "/ignorada" is not used.
    ASSERT_TRUE(c->Gravar(outra + u"/c.xml"_s, declarado, u"/ignorada"_s));
    EXPECT_EQ(LeArquivo(outra + u"/c.xml"_s), declarado.toUtf8());
    // The flag says that the text is already UTF-8; a declaration is still put in front when there
    // is none.
    ASSERT_TRUE(c->Gravar(u"d.xml"_s, u"<d/>"_s, outra, true));
    EXPECT_EQ(LeArquivo(outra + u"/d.xml"_s), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><d/>");
}

// Whatever declaration or byte-order mark the text brings, the file starts with exactly one
// UTF-8 declaration.
TEST(Gravar, UmaSoDeclaracao)
{
    auto c = ComLista();
    // The cases vary the encoding, the byte-order mark, leading blanks and the UTF-8 flag, while
    // the content stays the same, so one expected text fits all six.
    const struct
    {
        QString conteudo;
        bool utf8;
    } casos[] = {
        {u"<?xml version=\"1.0\"?><r>ç</r>"_s, true},
        {u"<?xml version=\"1.0\"?><r>ç</r>"_s, false},
        {u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>ç</r>"_s, true},
        {u"\uFEFF<?xml version=\"1.0\"?><r>ç</r>"_s, false},
        {u"\uFEFF<r>ç</r>"_s, true},
        {u"\r\n <?xml version=\"1.0\"?><r>ç</r>"_s, true},
    };
    for (const auto &caso : casos) {
        // Puts the content into the failure report, since the passes share one file name and one
        // expected text.
        SCOPED_TRACE(caso.conteudo.toStdString());
        ASSERT_TRUE(c->Gravar(u"r.xml"_s, caso.conteudo, {}, caso.utf8));
        EXPECT_EQ(LeArquivo(PastaBaseTeste() + u"/Docs/r.xml"_s),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xc3\xa7</r>");
    }
}

TEST(Gravar, NomesRecusados)
{
    auto c = ComLista();
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->Gravar(u"  "_s, u"<a/>"_s); }), u"Nome de arquivo não informado"_s);
    // Seen from Docs, "../fora.xml" would land in the base folder, which is where the check with
    // QFile::exists looks.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->Gravar(u"../fora.xml"_s, u"<a/>"_s); }),
              u"Nome de arquivo inválido: ../fora.xml"_s);
    // A name built from an answer may not choose its folder.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->Gravar(u"sub/x.xml"_s, u"<a/>"_s, {}, false, true); }),
              u"Nome de arquivo inválido: sub/x.xml"_s);
    // Backslashes count as separators too, even on platforms where they are ordinary characters in
    // a file name.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->Gravar(u"x\\..\\y.xml"_s, u"<a/>"_s, {}, false, true); }),
              u"Nome de arquivo inválido: x\\..\\y.xml"_s);
    EXPECT_FALSE(QFile::exists(PastaBaseTeste() + u"/fora.xml"_s));

    // A log handler that absorbs the error makes Gravar return false instead.
    QStringList log;
    c->OnGerarLog = [&](const QString &linha, bool &tratado) { log << linha; tratado = true; };
    EXPECT_FALSE(c->Gravar(u""_s, u"<a/>"_s));
    EXPECT_EQ(log, QStringList{u"ERRO: Nome de arquivo não informado"_s});
}

TEST(Componente, GerarExceptionEEmail)
{
    auto c = ComLista();
    const std::runtime_error causa("falhou");
    // Context and cause are joined by a line break; with an empty context the cause stands alone,
    // without a leading break.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->GerarException(u"Contexto"_s, &causa); }),
              u"Contexto\r\nfalhou"_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->GerarException({}, &causa); }), u"falhou"_s);
    QStringList log;
    // The handler marks the error as handled, so GerarException logs it and returns instead of
    // throwing.
    c->OnGerarLog = [&](const QString &linha, bool &tratado) { log << linha; tratado = true; };
    EXPECT_NO_THROW(c->GerarException(u"absorvida"_s));
    EXPECT_EQ(log, QStringList{u"ERRO: absorvida"_s});

    // The absorbing handler is still installed here, yet a missing mailer has to throw all the
    // same.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->EnviarEmail(u"a@b.c"_s, u"s"_s, {}); }),
              u"Componente ZORoMail não associado"_s);

    // Records each mailer call as one line of text, so the test can compare the whole sequence,
    // order included.
    struct TMailGravado : IDFeMail
    {
        QStringList passos;
        void Clear() override { passos << u"clear"_s; }
        void AddAddress(const QString &e) override { passos << u"para "_s + e; }
        void AddCC(const QString &e) override { passos << u"cc "_s + e; }
        void AddBCC(const QString &e) override { passos << u"bcc "_s + e; }
        void AddReplyTo(const QString &e) override { passos << u"responder "_s + e; }
        void SetSubject(const QString &a) override { passos << u"assunto "_s + a; }
        void SetBody(const QString &b) override { passos << u"corpo "_s + b; }
        void SetAltBody(const QString &b) override { passos << u"texto "_s + b; }
        void ClearAttachments() override { passos << u"sem anexos"_s; }
        void AddAttachment(const QByteArray &d, const QString &n) override { passos << n + u'=' + QString::fromUtf8(d); }
        void AddAttachmentFile(const QString &a) override { passos << u"arquivo "_s + a; }
        void Send() override { passos << u"enviar"_s; }
    } mail;
    // The component is handed a pointer to this local object, so mail has to stay alive for as
    // long as the component may send.
    c->SetMAIL(&mail);
    c->EnviarEmail(u"a@b.c"_s, u"MDF-e"_s, {u"<p>Segue o <b>MDF-e</b></p>"_s}, {u"cc@b.c"_s}, {u"/tmp/x.pdf"_s},
                   "<MDFe/>", u"chave-mdfe.xml"_s, {u"r@b.c"_s}, {u"o@b.c"_s});
    // Clear comes first, so nothing of an earlier message is left, and Send comes last. The plain
    // text is the HTML body without its tags, and the XML is attached from memory ahead of the
    // file named by its path.
    EXPECT_EQ(mail.passos, (QStringList{u"clear"_s, u"para a@b.c"_s, u"assunto MDF-e"_s,
                                        u"corpo <p>Segue o <b>MDF-e</b></p>"_s, u"texto Segue o MDF-e"_s,
                                        u"sem anexos"_s, u"chave-mdfe.xml=<MDFe/>"_s, u"arquivo /tmp/x.pdf"_s,
                                        u"cc cc@b.c"_s, u"bcc o@b.c"_s, u"responder r@b.c"_s, u"enviar"_s}));
}

TEST(Componente, DataHoraNoFusoConfigurado)
{
    auto c = ComLista();
    TTimeZoneConf &tz = c->Configuracoes().WebServices().TimeZoneConf;
    tz.ModoDeteccao = TModoFusoHorario::tmManual;
    tz.TimeZoneStr = u"+05:00"_s;
    // The expected clock is UTC plus 5 hours, that is 18000 seconds.
    const QDateTime esperado = QDateTime::currentDateTimeUtc().addSecs(5 * 3600);
    const TDateTime obtido = c->ObterDataHoraTimeZone();
    // Both readings are rebuilt as a bare date and time in the same local zone, so only the
    // difference between the clocks counts. The limit of 5 seconds leaves room for the time
    // between the two readings.
    const QDateTime lido(obtido.Date(), obtido.Time());
    EXPECT_LT(qAbs(lido.secsTo(QDateTime(esperado.date(), esperado.time()))), 5);
    EXPECT_EQ(FusoHorarioAtual().Modo, TModoFusoHorario::tmManual);
    EXPECT_EQ(FusoHorarioAtual().TimeZone, u"+05:00"_s);
    // The current zone is state shared outside the component. It is put back to the default so
    // that later tests do not inherit +05:00.
    DefinirFusoHorario({});

    // In this mode the zone text stays empty and the offset follows from the UF. The date lies in
    // the southern summer, so the expected values also show that no summer-time hour is added.
    const TTimeZoneConf porUF{TModoFusoHorario::tmPorUF, QString()};
    const QDateTime meioDia(QDate(2025, 1, 1), QTime(12, 0));
    EXPECT_EQ(porUF.OffsetTexto(u"AC"_s, meioDia), u"-05:00"_s);
    EXPECT_EQ(porUF.OffsetTexto(u"AM"_s, meioDia), u"-04:00"_s);
    EXPECT_EQ(porUF.OffsetTexto(u"SP"_s, meioDia), u"-03:00"_s);
}
