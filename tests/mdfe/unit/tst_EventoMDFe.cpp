/*
 * Builds event requests for a manifest and checks the XML, the alerts gathered on the way, the
 * file names and the exceptions. The fixture holds one batch: Novo adds an event with the common
 * fields, the test fills in its detail, and Gera writes the XML. Tables that reuse the batch clear
 * it before each case, since Novo adds to what is there. The last tests also read an event back,
 * sign events with a test certificate and validate them against the schemas.
 */
#include "REZaVOvUtil.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.h"
#include "tst_XmlWriterDados.h"

#include "PkiTeste.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"
#include "util/FusoHorario.h"

using namespace Qt::StringLiterals;

namespace {
QString SchemaEventoMDFe(const QString &nome)
{
    return PastaSchemasMDFe() + u'/' + nome;
}

class EventoMDFeTeste : public ::testing::Test
{
protected:
    // The time zone setting is shared state outside the event object. SetUp makes the offset
    // follow the state, and TearDown restores the default so that one test does not decide the
    // dates of the next.
    void SetUp() override { DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}}); }
    void TearDown() override { DefinirFusoHorario({}); }

    // The reference returned points into the batch's own list, so it must not be used after that
    // list is cleared. The author's document is given with punctuation, which the XML is expected
    // to drop.
    TInfEvento &Novo(TZORoTipoEvento tipo)
    {
        ev.Versao = u"3.00"_s;
        TInfEvento &e = ev.Evento().New().InfEvento;
        e.chMDFe = kChaveBase;
        e.tpAmb = taHomologacao;
        e.CNPJCPF = u"12.345.678/0001-95"_s;
        e.dhEvento = TDateTime::Encode(2024, 5, 31, 14, 5, 9);
        e.tpEvento = tipo;
        e.nSeqEvento = 1;
        return e;
    }
    // Writes the XML again from the current fields, so a test can change one field and call it
    // repeatedly. A false result is recorded as a failure but does not stop the test.
    QByteArray Gera()
    {
        EXPECT_TRUE(ev.GerarXml());
        return ev.XmlEnvio.toUtf8();
    }

    TEventoMDFe ev;
};

// Fills a payment whose figures agree: a contract of 900 made of one component of 900, an advance
// of 100 and one instalment of 800 for the rest. Tests start from it and alter only the field they
// are about.
void PreenchePagamento(TinfPagCollectionItem &pag)
{
    pag.xNome = u"CONTRATANTE SA"_s;
    pag.CNPJCPF = u"11222333000181"_s;
    auto &c = pag.Comp.New();
    c.tpComp = TComp::tcOutros; // the event schemas have no "04"
    c.vComp = 900;
    c.xComp = u"FRETE"_s;
    pag.vContrato = 900;
    pag.indPag = TIndPag::ipPrazo;
    pag.vAdiant = 100;
    pag.indAntecipaAdiant = tiSim;
    auto &p = pag.infPrazo.New();
    p.nParcela = 1;
    p.dVenc = TDateTime::Encode(2024, 6, 5);
    p.vParcela = 800;
    pag.tpAntecip = TtpAntecip::taPermiteAntecipar;
    pag.infBanc.PIX = u"pix@empresa.com.br"_s;
}
} // namespace

// The request of a closure, golden, with the state's offset and the 54-character Id.
TEST_F(EventoMDFeTeste, EncerramentoDourado)
{
    TInfEvento &e = Novo(teEncerramento);
    e.detEvento.nProt = u"935240000000001"_s;
    e.detEvento.dtEnc = TDateTime::Encode(2024, 5, 31);
    e.detEvento.cUF = 35;
    e.detEvento.cMun = 3550308;
    EXPECT_EQ(Gera(),
              "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><infEvento Id=\"ID110112"
                  + kChaveBase.toUtf8() + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chMDFe>"
                  + kChaveBase.toUtf8()
                  + "</chMDFe><dhEvento>2024-05-31T14:05:09-03:00</dhEvento><tpEvento>110112</tpEvento>"
                    "<nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\"><evEncMDFe><descEvento>Encerramento"
                    "</descEvento><nProt>935240000000001</nProt><dtEnc>2024-05-31</dtEnc><cUF>35</cUF><cMun>3550308"
                    "</cMun></evEncMDFe></detEvento></infEvento></eventoMDFe>");
    // Two letters, 6 digits of event type, 44 of key and 2 of sequence: 2 + 6 + 44 + 2 = 54.
    EXPECT_EQ(e.Id.size(), 54);
    EXPECT_TRUE(ev.ListaDeAlertas().isEmpty()) << ev.ListaDeAlertas().join(u'\n').toStdString();
    EXPECT_EQ(ev.ObterNomeArquivo(teEncerramento), kChaveBase + u"-ped-eve.xml"_s);
}

TEST_F(EventoMDFeTeste, IdentificadorEDataPorVersao)
{
    TInfEvento &e = Novo(teEncerramento);
    // A key given with its MDFe prefix goes into the Id without it, while the chMDFe element keeps
    // the text as it was given.
    e.chMDFe = u"MDFe"_s + kChaveBase;
    Gera();
    EXPECT_EQ(e.Id, u"ID110112"_s + kChaveBase + u"01"_s);
    EXPECT_EQ(Texto(ev.XmlEnvio.toUtf8(), u"//m:chMDFe"_s), u"MDFe"_s + kChaveBase);

    e.chMDFe = kChaveBase;
    // The sequence is padded to two digits but not cut: 100 takes three and makes the Id 55
    // characters long, and 0 gives 00.
    e.nSeqEvento = 100;
    Gera();
    EXPECT_EQ(e.Id.size(), 55);
    EXPECT_TRUE(e.Id.endsWith(u"100"_s));
    e.nSeqEvento = 0;
    Gera();
    EXPECT_TRUE(e.Id.endsWith(u"00"_s));

    // Version 1.00 writes the event's time without an offset, even with the time zone following
    // the state.
    ev.Versao = u"1.00"_s;
    EXPECT_EQ(Texto(Gera(), u"//m:dhEvento"_s), u"2024-05-31T14:05:09"_s);
    // A malformed key does not stop the generation. GerarXml still returns true, and the trouble
    // shows only in the alerts, one for the Id and one for the key.
    e.chMDFe = u"123"_s;
    Gera();
    EXPECT_TRUE(ev.ListaDeAlertas().join(u'\n').contains(u"ID de Evento inválido"_s));
    EXPECT_TRUE(ev.ListaDeAlertas().join(u'\n').contains(u"Chave de MDF-e inválida"_s));
}

// The author as written: the field's letters and digits, or the key's issuer when empty; a
// 14-character field is a CPF (its last 11) only where the key carries one (series 920 to 969),
// so a company's CNPJ on series 910 to 919 stays whole, and so does one that starts with "000"
// (its last 11 digits a valid CPF too) on a company's series.
TEST_F(EventoMDFeTeste, DocumentoDoAutor)
{
    // The base key with that issuer and series, its check digit recomputed.
    const auto chave = [](const QString &emitente, const QString &serie) {
        // The pieces are 6 leading characters, 14 of issuer, 2 kept, 3 of series and 18 kept, 43
        // in all. Resuming at position 25 skips the base key's own series, and stopping before
        // position 43 leaves out its old check digit, which ConferirDigitoChaveDFe works out anew
        // into dv.
        QString c = kChaveBase.left(6) + emitente + kChaveBase.mid(20, 2) + serie + kChaveBase.mid(25, 18);
        int dv = 0;
        ConferirDigitoChaveDFe(dv, c);
        return c + QString::number(dv);
    };
    const QString empresa = u"12345678000195"_s;
    // An 11-digit CPF with three zeros in front, to fill the 14 places a key has for its issuer.
    const QString pessoa = u"00052998224725"_s;
    const QString zeros = u"00047017000102"_s;
    const struct
    {
        const char *nome;
        QString chave, campo, elemento, documento;
    } casos[] = {
        {"vazio_empresa", kChaveBase, {}, u"CNPJ"_s, empresa},
        {"pontuado", kChaveBase, u"12.345.678/0001-95"_s, u"CNPJ"_s, empresa},
        {"empresa_serie_910", chave(empresa, u"910"_s), empresa, u"CNPJ"_s, empresa},
        {"empresa_serie_915", chave(empresa, u"915"_s), empresa, u"CNPJ"_s, empresa},
        {"vazio_empresa_serie_919", chave(empresa, u"919"_s), {}, u"CNPJ"_s, empresa},
        {"empresa_000", chave(zeros, u"001"_s), zeros, u"CNPJ"_s, zeros},
        {"vazio_empresa_000", chave(zeros, u"001"_s), {}, u"CNPJ"_s, zeros},
        {"vazio_empresa_000_serie_915", chave(zeros, u"915"_s), {}, u"CNPJ"_s, zeros},
        {"pessoa_serie_920", chave(pessoa, u"920"_s), pessoa, u"CPF"_s, u"52998224725"_s},
        {"vazio_pessoa_serie_969", chave(pessoa, u"969"_s), {}, u"CPF"_s, u"52998224725"_s},
        {"cpf_serie_920", chave(pessoa, u"920"_s), u"529.982.247-25"_s, u"CPF"_s, u"52998224725"_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Without this the batch would still hold the earlier cases' events, and the count of
        // author elements below would include theirs.
        ev.Evento().Clear();
        TInfEvento &e = Novo(teConfirmaServMDFe);
        e.detEvento.nProt = u"935240000000001"_s;
        e.chMDFe = c.chave;
        e.CNPJCPF = c.campo;
        // The free function and the generated XML must give the same document, so both are checked
        // against one expected value.
        EXPECT_EQ(DocumentoAutorEvento(c.campo, c.chave), c.documento);
        const QByteArray xml = Gera();
        EXPECT_EQ(Texto(xml, u"//m:infEvento/m:"_s + c.elemento), c.documento);
        // Adding the two counts proves that exactly one of the elements is written, not both and
        // not neither.
        EXPECT_EQ(Conta(xml, u"//m:infEvento/m:CNPJ"_s) + Conta(xml, u"//m:infEvento/m:CPF"_s), 1);
        EXPECT_TRUE(ev.ListaDeAlertas().isEmpty()) << ev.ListaDeAlertas().join(u'\n').toStdString();
    }
    // XmlEnvio still holds the last case of the loop; its detail group contains nothing but the
    // description and the protocol.
    EXPECT_EQ(Filhos(ev.XmlEnvio.toUtf8(), u"//m:evConfirmaServMDFe"_s), (QStringList{u"descEvento"_s, u"nProt"_s}));
}

TEST_F(EventoMDFeTeste, PagamentoEGruposPorTipo)
{
    TInfEvento &e = Novo(tePagamentoOperacao);
    e.detEvento.nProt = u"935240000000001"_s;
    e.detEvento.infViagens.qtdViagens = 1;
    e.detEvento.infViagens.nroViagem = 12;
    PreenchePagamento(e.detEvento.infPag.New());
    auto &estrangeiro = e.detEvento.infPag.New();
    PreenchePagamento(estrangeiro);
    // This payment is also given data that must lose: the foreign id wins over the CNPJ, payment
    // at sight drops the instalment already filled in, and PIX wins over CNPJIPEF.
    estrangeiro.idEstrangeiro = u"EX123"_s;
    estrangeiro.indPag = TIndPag::ipVista;
    estrangeiro.infBanc.CNPJIPEF = u"11222333000181"_s;
    auto &semDocumento = e.detEvento.infPag.New();
    PreenchePagamento(semDocumento);
    // With neither a CNPJ nor a foreign id, the CNPJ element is still written, as 14 zeros.
    semDocumento.CNPJCPF.clear();
    const QByteArray xml = Gera();
    // Trip count and trip number are padded to five digits and the instalment number to three.
    // XPath positions start at 1, so infPag[1] is the first payment added.
    EXPECT_EQ(Texto(xml, u"//m:qtdViagens"_s), u"00001"_s);
    EXPECT_EQ(Texto(xml, u"//m:nroViagem"_s), u"00012"_s);
    EXPECT_EQ(Texto(xml, u"//m:infPag[1]/m:infPrazo/m:nParcela"_s), u"001"_s);
    EXPECT_EQ(Texto(xml, u"//m:infPag[2]/m:idEstrangeiro"_s), u"EX123"_s);
    EXPECT_EQ(Conta(xml, u"//m:infPag[2]/m:CNPJ"_s), 0);
    EXPECT_EQ(Conta(xml, u"//m:infPag[2]/m:infPrazo"_s), 0);
    EXPECT_EQ(Filhos(xml, u"//m:infPag[2]/m:infBanc"_s), QStringList{u"PIX"_s});
    EXPECT_EQ(Texto(xml, u"//m:infPag[3]/m:CNPJ"_s), u"00000000000000"_s);

    Novo(teEncerramentoFisco);
    ev.Evento().Clear();
    Novo(teEncerramentoFisco);
    const QByteArray fisco = Gera();
    // This event type has no detail group: detEvento keeps its version attribute but has no
    // children. It has no file name either, so asking for one throws.
    EXPECT_EQ(Filhos(fisco, u"//m:detEvento"_s), QStringList());
    EXPECT_EQ(Texto(fisco, u"//m:detEvento/@versaoEvento"_s), u"3.00"_s);
    EXPECT_THROW(ev.ObterNomeArquivo(teEncerramentoFisco), EventoException);
}

// The components the event schemas know: "04" exists only in the manifest. A blank foreign id
// identifies no one: the CNPJ goes in its place and the id is alerted.
TEST_F(EventoMDFeTeste, PagamentoAlertaNoCampoQueOSchemaRecusa)
{
    const struct
    {
        const char *nome;
        TComp tpComp;
        QString idEstrangeiro;
        QString alerta; // the one alert expected; empty for none
    } casos[] = {
        {"vale-pedágio", TComp::tcValePedagio, {}, {}},
        {"impostos", TComp::tcImpostos, {}, {}},
        {"despesas", TComp::tcDespesas, {}, {}},
        {"outros", TComp::tcOutros, {}, {}},
        {"frete 04",
         TComp::tcFrete,
         {},
         u"ID:HP07/tpComp(Tipo de Componente de Pagamento do Frete) - Conteúdo inválido [04]."_s},
        {"estrangeiro em branco", TComp::tcOutros, u"  "_s,
         u"ID:HP07/idEstrangeiro(Identificação do Estrangeiro) - Nenhum valor informado."_s},
        {"estrangeiro só tabulação", TComp::tcOutros, u"\t"_s,
         u"ID:HP07/idEstrangeiro(Identificação do Estrangeiro) - Nenhum valor informado."_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ev.Evento().Clear();
        TInfEvento &e = Novo(tePagamentoOperacao);
        e.detEvento.nProt = u"935240000000001"_s;
        e.detEvento.infViagens.qtdViagens = 1;
        e.detEvento.infViagens.nroViagem = 1;
        TinfPagCollectionItem &pag = e.detEvento.infPag.New();
        PreenchePagamento(pag);
        // Only the component type and the foreign id vary; the rest is the payment that passes
        // elsewhere, so an alert can be traced to one of these two.
        pag.Comp[0].tpComp = c.tpComp;
        pag.idEstrangeiro = c.idEstrangeiro;
        const QByteArray xml = Gera();
        // The %TAGNIVEL% marker is expected in the alert just as it stands. Comparing whole lists
        // also catches an alert too many.
        const QStringList esperado = c.alerta.isEmpty() ? QStringList() : QStringList{u"TAG:%TAGNIVEL% "_s + c.alerta};
        EXPECT_EQ(ev.ListaDeAlertas(), esperado);
        EXPECT_EQ(Texto(xml, u"//m:infPag/m:CNPJ"_s), u"11222333000181"_s);
        EXPECT_EQ(Conta(xml, u"//m:infPag/m:idEstrangeiro"_s), 0);
        const QString erros =
            ErrosXsdDoElemento(xml, u"evPagtoOperMDFe"_s, SchemaEventoMDFe(u"evPagtoOperMDFe_v3.00.xsd"_s));
        // Only code 04 breaks the schema, because it is written despite its alert. A blank foreign
        // id is alerted too, but the CNPJ takes its place and the XML stays valid.
        EXPECT_EQ(erros.isEmpty(), c.tpComp != TComp::tcFrete) << erros.toStdString();
    }
}

// An event read from another system's file keeps its instant: 14:05:09-03:00 of a Mato Grosso
// do Sul manifest goes again as 13:05:09-04:00, not 14:05:09-04:00.
TEST_F(EventoMDFeTeste, DataDoEventoLidoMantemOInstante)
{
    TInfEvento &e = Novo(teEncerramento);
    e.SetcOrgao(50);
    e.detEvento.nProt = u"935240000000001"_s;
    e.detEvento.dtEnc = TDateTime::Encode(2024, 5, 31);
    e.detEvento.cUF = 50;
    e.detEvento.cMun = 5002704;
    // Manual mode plays the other system: the event belongs to state 50, yet its time is written
    // with -03:00 and not with that state's own offset.
    DefinirFusoHorario({TModoFusoHorario::tmManual, u"-03:00"_s});
    const QString outroSistema = QString::fromUtf8(Gera());
    ASSERT_TRUE(outroSistema.contains(u"<dhEvento>2024-05-31T14:05:09-03:00</dhEvento>"_s));

    // Must come before the second generation, which would otherwise write -03:00 again and prove
    // nothing.
    DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
    TEventoMDFe lido;
    lido.Versao = u"3.00"_s;
    ASSERT_TRUE(lido.LerXMLFromString(outroSistema));
    const TInfEvento &l = lido.Evento().GetItem(0).InfEvento;
    // The clock time and its offset are kept apart, the offset in seconds: -3 * 3600 = -10800. So
    // 14:05:09 at -03:00 is 17:05:09 UTC, which at -04:00 is written as 13:05:09.
    EXPECT_EQ(l.dhEvento, e.dhEvento);
    EXPECT_EQ(l.offsetDhEvento, -3 * 3600);
    ASSERT_TRUE(lido.GerarXml());
    EXPECT_EQ(Texto(lido.XmlEnvio.toUtf8(), u"//m:dhEvento"_s), u"2024-05-31T13:05:09-04:00"_s);
}

TEST(EventoMDFeDescricao, Textos)
{
    TInfEvento e;
    e.tpEvento = teInclusaoDFe;
    // The description of an event object and the one looked up by type are separate texts: for the
    // same type they differ in letter case, so one cannot stand in for the other.
    EXPECT_EQ(e.DescEvento(), u"Inclusao DF-e"_s);
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(teInclusaoDFe), u"INCLUSAO DF-e"_s);
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(tePagamentoOperacao), u"Pagamento Operacao MDF-e"_s);
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(teNaoMapeado), u"Não Definido"_s);
    e.chMDFe = u"xx"_s;
    // With an unusable key and no code set, the result is 0; a code set explicitly is returned as
    // given.
    EXPECT_EQ(e.cOrgao(), 0);
    e.SetcOrgao(91);
    EXPECT_EQ(e.cOrgao(), 91);
    TEventoMDFe vazio;
    // An empty batch ends in the index exception, not in a false result, so callers must add an
    // event first.
    EXPECT_THROW(vazio.GerarXml(), EArgumentOutOfRange);
}

// Each of the seven types, signed with the test PKI, is valid against the event schema and its
// detail schema.
TEST_F(EventoMDFeTeste, SeteTiposAssinadosValidos)
{
    auto comp = TREZaVOv::Novo<TROZaZEDo>();
    comp->SSL().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
    comp->SSL().SetSenha(TPkiTeste::kSenha);
    const struct
    {
        TZORoTipoEvento tipo;
        // Group and schema file are listed separately because one name does not always follow from
        // the other: evIncDFeMDFe is checked by evInclusaoDFeMDFe_v3.00.xsd.
        const char *grupo;
        const char *schema;
    } casos[] = {
        {teCancelamento, "evCancMDFe", "evCancMDFe_v3.00.xsd"},
        {teEncerramento, "evEncMDFe", "evEncMDFe_v3.00.xsd"},
        {teInclusaoCondutor, "evIncCondutorMDFe", "evIncCondutorMDFe_v3.00.xsd"},
        {teInclusaoDFe, "evIncDFeMDFe", "evInclusaoDFeMDFe_v3.00.xsd"},
        {tePagamentoOperacao, "evPagtoOperMDFe", "evPagtoOperMDFe_v3.00.xsd"},
        {teConfirmaServMDFe, "evConfirmaServMDFe", "evConfirmaServMDFe_v3.00.xsd"},
        {teAlteracaoPagtoServMDFe, "evAlteracaoPagtoServMDFe", "evAlteracaoPagtoServMDFe_v3.00.xsd"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.grupo);
        ev.Evento().Clear();
        TInfEvento &e = Novo(c.tipo);
        e.CNPJCPF = TPkiTeste::kCnpjCliente;
        // The same full set of fields serves all seven types. Each must write only what its own
        // group takes, and the fields left over must raise no alert.
        TDetEvento &d = e.detEvento;
        d.nProt = u"935240000000001"_s;
        d.xJust = u"Erro de digitacao na carga"_s;
        d.dtEnc = TDateTime::Encode(2024, 5, 31);
        d.cUF = 35;
        d.cMun = 3550308;
        d.indEncPorTerceiro = tiSim;
        d.xNome = u"JOAO DA SILVA"_s;
        d.CPF = u"52998224725"_s;
        d.cMunCarrega = 3550308;
        d.xMunCarrega = u"SAO PAULO"_s;
        auto &doc = d.infDoc.New();
        doc.cMunDescarga = 3304557;
        doc.xMunDescarga = u"RIO DE JANEIRO"_s;
        doc.chNFe = ChaveDocumento(55, 10);
        d.infViagens.qtdViagens = 1;
        d.infViagens.nroViagem = 1;
        PreenchePagamento(d.infPag.New());
        Gera();
        EXPECT_TRUE(ev.ListaDeAlertas().isEmpty()) << ev.ListaDeAlertas().join(u'\n').toStdString();
        // Signing comes before validation, so it is the signed text, not the bare request, that is
        // checked against both schemas and then has its signature verified.
        const QByteArray assinado = comp->SSL().Assinar(ev.XmlEnvio, u"eventoMDFe"_s, u"infEvento"_s).toUtf8();
        EXPECT_EQ(ErrosXsd(assinado, SchemaEventoMDFe(u"eventoMDFe_v3.00.xsd"_s)), QString());
        EXPECT_EQ(ErrosXsdDoElemento(assinado, QString::fromLatin1(c.grupo), SchemaEventoMDFe(QString::fromLatin1(c.schema))),
                  QString());
        QString msg;
        EXPECT_TRUE(comp->SSL().VerificarAssinatura(QString::fromUtf8(assinado), msg, u"infEvento"_s))
            << msg.toStdString();
    }
}
