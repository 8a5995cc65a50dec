/*
 * Feeds answers from eFrete (XML), Pamcard (key and value pairs) and ANTT (JSON) to TRetornoEnvio
 * and checks the TRetEnvio it fills. Most tests build a text, often wrapped by EFrete or Pamcard,
 * and pass it to TLeitura, which sets integrator and operation, runs LerXml once and keeps its
 * result. Two outcomes are checked apart: LerXml returns whether the answer could be read, while
 * Sucesso holds, as text, whether the service accepted the request. A refused request can
 * therefore be a successful reading. The long-text tests compare counted characters instead of
 * time, so machine speed does not affect them.
 */
#include "component/zcnRetornoEnvio.h"

#include "TestSupport.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {
// A reader of the provider and operation over the text, read once.
struct TLeitura
{
    TRetornoEnvio r;
    bool ok = false;
    // The eFrete tests keep the default operation; the Pamcard and ANTT tests pass theirs, because
    // it decides which keys are read. Reading happens inside the constructor, so a test that must
    // prepare other state first has to use TRetornoEnvio directly.
    TLeitura(TCIOTIntegradora integradora, const QString &texto, TpOperacao op = opLogin)
    {
        r.Integradora = integradora;
        r.Operacao = op;
        // The text and both selectors have to be in place before LerXml runs. For Pamcard the same
        // Leitor holds the converted pairs afterwards, not the text given here.
        r.Leitor().Arquivo = texto;
        ok = r.LerXml();
    }
    // The result belongs to r, so the reference must not outlive this TLeitura.
    TRetEnvio &e() { return r.RetEnvio(); }
};

// Here op only forms the element names, such as LoginResponse around LoginResult; it does not set
// the Operacao of the reader. The content goes in as raw markup, so callers escape it themselves.
QString EFrete(const QString &resultado, const QString &op = u"Login"_s)
{
    // The two-argument arg replaces both places in a single pass, so a "%1" inside resultado would
    // stay as it is. Two chained calls would replace it.
    return u"<%1Response xmlns=\"http://x\"><%1Result>%2</%1Result></%1Response>"_s.arg(op, resultado);
}

// Pairs are written in list order and repeated keys are kept, which lets tests check that the
// first one wins. Keys and values are not escaped: a caller wanting an ampersand passes "&amp;".
QString Pamcard(const QList<QPair<QString, QString>> &pares)
{
    QString t = u"<ns2:executeResponse xmlns:ns2=\"http://p\"><return>"_s;
    for (const auto &[k, v] : pares)
        t += u"<fields><key>%1</key><value>%2</value></fields>"_s.arg(k, v);
    return t + u"</return></ns2:executeResponse>"_s;
}

// The time defaults to midnight, which is what an answer carrying only a date is expected to give.
TDateTime DataRetorno(int a, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return TDateTime::Encode(a, m, d, h, n, s);
}
} // namespace

// ---- eFrete ------------------------------------------------------------------------------------

TEST(LerRetorno_eFrete, LoginPreencheEZeraOResto)
{
    // Built by hand because the fields must hold old values before LerXml runs. Reusing the object
    // must not let data of an earlier answer show through in fields the new one leaves out.
    TRetornoEnvio r;
    r.Integradora = ieFrete;
    r.RetEnvio().Protocolo = u"antigo"_s;
    r.RetEnvio().ValorLiquido = 9;
    r.RetEnvio().EstadoCiot = ecCancelado;
    r.Leitor().Arquivo = EFrete(u"<Versao>5</Versao><Sucesso>true</Sucesso><Token>tk-1</Token>"_s);
    ASSERT_TRUE(r.LerXml());
    const TRetEnvio &e = r.RetEnvio();
    EXPECT_EQ(e.Versao, 5);
    EXPECT_EQ(e.Sucesso, u"true"_s);
    EXPECT_EQ(e.Token, u"tk-1"_s);
    EXPECT_EQ(e.Protocolo, QString());
    EXPECT_EQ(e.ValorLiquido, 0.0);
    // The reset state is ecEmViagem, so the earlier ecCancelado must not survive an answer that
    // says nothing about the state.
    EXPECT_EQ(e.EstadoCiot, ecEmViagem);
    EXPECT_TRUE(e.PDF.isEmpty());
    EXPECT_TRUE(e.Data.IsZero());
}

TEST(LerRetorno_eFrete, VersaoAusenteVaziaOuTextoLeZeroESegue)
{
    // A missing, empty or non-numeric version reads as 0 and does not stop the reading, unlike a
    // non-numeric CodigoTipoCarga, which makes LerXml return false.
    for (const QString &versao : {QString(), u"<Versao></Versao>"_s, u"<Versao>cinco</Versao>"_s}) {
        TLeitura l(ieFrete, EFrete(versao + u"<Sucesso>true</Sucesso><Protocolo>P1</Protocolo>"_s));
        EXPECT_TRUE(l.ok) << versao.toStdString();
        EXPECT_EQ(l.e().Versao, 0);
        EXPECT_EQ(l.e().Sucesso, u"true"_s);
        EXPECT_EQ(l.e().Protocolo, u"P1"_s);
    }
}

TEST(LerRetorno_eFrete, ExcecaoPdfEListas)
{
    // The length is given because the data holds a zero byte, where a plain C string would end. It
    // counts 8 bytes of header, 3 binary bytes and 4 of " fim", 15 in all.
    const QByteArray pdf("%PDF-1.4\x00\xff\x10 fim", 15);
    TLeitura l(ieFrete,
               EFrete(u"<Versao>1</Versao><Sucesso>false</Sucesso><Pdf>"_s + QString::fromLatin1(pdf.toBase64())
                          + u"</Pdf><DocumentoViagem><string>a</string><string>b &amp;lt; c</string>"
                            "<string>c</string></DocumentoViagem><DocumentoPagamento></DocumentoPagamento>"
                            "<Excecao><Mensagem>Falhou</Mensagem><Codigo>42</Codigo></Excecao>"_s,
                      u"AdicionarOperacaoTransporte"_s));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.e().Sucesso, u"false"_s);
    EXPECT_EQ(l.e().Mensagem, u"Falhou"_s);
    EXPECT_EQ(l.e().Codigo, u"42"_s);
    EXPECT_EQ(l.e().PDF, pdf);
    // Receiving the PDF bytes does not by itself give a file name.
    EXPECT_TRUE(l.e().PDFNomeArquivo.isEmpty());
    ASSERT_EQ(l.e().DocumentoViagem->Count(), 3);
    // Decoded once: the service's escaped "&lt;" stays a reference.
    EXPECT_EQ((*l.e().DocumentoViagem)[1].Mensagem, u"b &lt; c"_s);
    // An empty group is a valid list with no items, not a failure.
    EXPECT_EQ(l.e().DocumentoPagamento->Count(), 0);
}

// Every item of a long list is read, in one pass over the answer: the reader's search work
// at ten times the items is about ten times as much.
TEST(LerRetorno_eFrete, ListasLongasLidasEmTrabalhoLinear)
{
    struct Caso
    {
        int itens;
        // Filled in by the loop, which is why the array is not const and is walked by reference:
        // both measurements must still be there for the comparison at the end.
        qint64 percorridos = 0;
    } casos[] = {{4000}, {40000}};
    for (Caso &c : casos) {
        QString viagem, cargas;
        for (int i = 1; i <= c.itens; ++i) {
            viagem += u"<string>doc %1</string>"_s.arg(i);
            cargas += u"<TipoCarga><CodigoTipoCarga>1</CodigoTipoCarga></TipoCarga>"_s;
        }
        TLeitura l(ieFrete,
                   EFrete(u"<Sucesso>true</Sucesso><DocumentoViagem>"_s + viagem + u"</DocumentoViagem><TipoCargas>"_s
                              + cargas + u"</TipoCargas>"_s,
                          u"AdicionarOperacaoTransporte"_s));
        ASSERT_TRUE(l.ok);
        // The count is asserted, not just expected, because the next check indexes the last item.
        ASSERT_EQ(l.e().DocumentoViagem->Count(), c.itens);
        EXPECT_EQ((*l.e().DocumentoViagem)[c.itens - 1].Mensagem, u"doc %1"_s.arg(c.itens));
        EXPECT_EQ(l.e().TipoCarga->Count(), c.itens);
        // The counter lives in the reader inside l, so it has to be copied before the iteration
        // ends and l is destroyed.
        c.percorridos = l.r.Leitor().CaracteresPercorridos();
    }
    // Ten times the items may cost up to eleven times the work, leaving some room for fixed costs.
    // A search restarting from the beginning for each item would cost near a hundred times and
    // fail.
    EXPECT_LE(casos[1].percorridos, 11 * casos[0].percorridos) << casos[0].percorridos << " " << casos[1].percorridos;
}

TEST(LerRetorno_eFrete, CasosDeNomesDatasENumeros)
{
    // Value tags ignore case; group tags do not; a prefixed element is not seen.
    TLeitura l(ieFrete,
               EFrete(u"<Versao>1</Versao><sucesso>true</sucesso><proprietario><CNPJ>1</CNPJ></proprietario>"
                      "<obj:Protocolo>P</obj:Protocolo><Data>2024-03-05T14:07:09</Data>"
                      "<ValorLiquido>1.234,56</ValorLiquido><ValorQuebra>1234.56</ValorQuebra>"_s));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.e().Sucesso, u"true"_s);
    // The lower-case group is not recognised, so the CNPJ inside it is not picked up either.
    EXPECT_TRUE(l.e().Proprietario->CNPJ.isEmpty());
    EXPECT_TRUE(l.e().Protocolo.isEmpty());
    EXPECT_EQ(l.e().Data, DataRetorno(2024, 3, 5, 14, 7, 9));
    // Both number forms give 1234.56: dots for thousands with a decimal comma, and a plain decimal
    // dot. The Pamcard point distance is stricter and refuses both a thousands dot and a decimal
    // dot.
    EXPECT_DOUBLE_EQ(l.e().ValorLiquido, 1234.56);
    EXPECT_DOUBLE_EQ(l.e().ValorQuebra, 1234.56);
    // The slashed form is day first: 05/03 is 5 March, the same moment as the ISO text above.
    // Reading the month first would give 3 May.
    TLeitura b(ieFrete, EFrete(u"<Data>05/03/2024 14:07:09</Data>"_s));
    EXPECT_EQ(b.e().Data, DataRetorno(2024, 3, 5, 14, 7, 9));
}

TEST(LerRetorno_eFrete, GruposDeProprietarioVeiculoEMotorista)
{
    TLeitura l(ieFrete,
               EFrete(u"<Versao>1</Versao><Sucesso>true</Sucesso><Proprietario><CNPJ>11222333000181</CNPJ>"
                      "<RazaoSocial>Dono</RazaoSocial><Tipo>ETC</Tipo><TACouEquiparado>1</TACouEquiparado>"
                      "<DataValidadeRNTRC>2026-01-31</DataValidadeRNTRC><RNTRCAtivo>TRUE</RNTRCAtivo>"
                      "<Endereco><Rua>R</Rua><CodigoMunicipio>3550308</CodigoMunicipio></Endereco>"
                      "<Telefones><Celular><DDD>11</DDD><Numero>999</Numero></Celular><Fax><DDD>12</DDD></Fax>"
                      "</Telefones></Proprietario><Veiculo><Placa>ABC1D23</Placa><Tara>5</Tara>"
                      "<TipoRodado>Truck</TipoRodado></Veiculo><Motorista><CPF>1</CPF><DataNascimento>1980-02-29"
                      "</DataNascimento></Motorista><TipoCargas><TipoCarga><CodigoTipoCarga>5</CodigoTipoCarga>"
                      "<DescricaoTipoCarga>5</DescricaoTipoCarga></TipoCarga><TipoCarga><CodigoTipoCarga>7"
                      "</CodigoTipoCarga></TipoCarga></TipoCargas>"_s,
                      u"Gravar"_s));
    ASSERT_TRUE(l.ok);
    const TGravarProprietario &p = *l.e().Proprietario;
    EXPECT_EQ(p.Tipo, tpETC);
    // Two spellings of true are accepted here, "1" and an upper-case "TRUE".
    EXPECT_TRUE(p.TACouEquiparado && p.RNTRCAtivo);
    EXPECT_EQ(p.DataValidadeRNTRC, DataRetorno(2026, 1, 31));
    EXPECT_EQ(p.Endereco->CodigoMunicipio, 3550308);
    EXPECT_EQ(p.Telefones->Celular->Numero, 999);
    // Each telephone is read within its own element: Fax gives 12 even though the DDD of Celular,
    // 11, comes first in the text.
    EXPECT_EQ(p.Telefones->Fax->DDD, 12);
    EXPECT_EQ(l.e().Veiculo->Tara, 5);
    EXPECT_EQ(l.e().Veiculo->TipoRodado, TpTipoRodado::trTruck);
    EXPECT_EQ(l.e().Motorista->DataNascimento, DataRetorno(1980, 2, 29));
    ASSERT_EQ(l.e().TipoCarga->Count(), 2);
    // The description code 5 maps to tpCargaGeral. The second item has no description and falls
    // back to tpNaoAplicavel, while its code 7 is still read.
    EXPECT_EQ((*l.e().TipoCarga)[0].Descricao, tpCargaGeral);
    EXPECT_EQ((*l.e().TipoCarga)[1].Codigo, 7);
    EXPECT_EQ((*l.e().TipoCarga)[1].Descricao, tpNaoAplicavel);
}

TEST(LerRetorno_eFrete, FalhasParamAleituraMasGuardamOLido)
{
    // Each case pairs a good Sucesso with one value that cannot be converted: an unknown state, an
    // empty boolean, a non-numeric cargo code and a date in month 13. LerXml must return false,
    // yet what was already read stays in the result.
    struct Caso
    {
        QString resultado;
    } casos[] = {
        {u"<Sucesso>true</Sucesso><EstadoCiot>Voando</EstadoCiot>"_s},
        {u"<Sucesso>true</Sucesso><Proprietario><TACouEquiparado></TACouEquiparado></Proprietario>"_s},
        {u"<Sucesso>true</Sucesso><TipoCargas><TipoCarga><CodigoTipoCarga>x</CodigoTipoCarga></TipoCarga>"
         "</TipoCargas>"_s},
        {u"<Sucesso>true</Sucesso><Data>2024-13-40T00:00:00</Data>"_s},
    };
    for (const Caso &c : casos) {
        TLeitura l(ieFrete, EFrete(c.resultado));
        EXPECT_FALSE(l.ok) << c.resultado.toStdString();
        EXPECT_EQ(l.e().Sucesso, u"true"_s);
    }
}

TEST(LerRetorno_eFrete, SemElementosConhecidos)
{
    // An answer element with an unknown name fails the reading, even though a valid LoginResult
    // sits inside it.
    TLeitura semResposta(ieFrete,
                         u"<OutraResponse><LoginResult><Sucesso>true</Sucesso></LoginResult></OutraResponse>"_s);
    EXPECT_FALSE(semResposta.ok);
    EXPECT_TRUE(semResposta.e().Sucesso.isEmpty());
    // With a known answer element but no result element the reading succeeds and finds nothing: a
    // Sucesso placed directly under the answer is not taken.
    TLeitura semResultado(ieFrete,
                          u"<ConsultarTipoCargaResponse><Sucesso>true</Sucesso></ConsultarTipoCargaResponse>"_s);
    EXPECT_TRUE(semResultado.ok);
    EXPECT_TRUE(semResultado.e().Sucesso.isEmpty());
    // Any result name inside any answer element.
    TLeitura cruzado(ieFrete, u"<LogoutResponse><LoginResult><Sucesso>true</Sucesso></LoginResult></LogoutResponse>"_s);
    EXPECT_EQ(cruzado.e().Sucesso, u"true"_s);
    // For these two integrators LerXml returns false and fills nothing, even when the text is a
    // well-formed eFrete answer.
    for (TCIOTIntegradora i : {iNone, iRepom}) {
        TLeitura l(i, EFrete(u"<Sucesso>true</Sucesso>"_s));
        EXPECT_FALSE(l.ok);
        EXPECT_TRUE(l.e().Sucesso.isEmpty());
    }
}

// ---- Pamcard -----------------------------------------------------------------------------------

TEST(LerRetorno_Pamcard, CodigoDecideSucesso)
{
    struct Caso
    {
        // The code is trimmed and then compared as text, not as a number: " 0 " is success, but
        // "00" is a refusal although its numeric value is zero.
        QString codigo, sucesso;
    } casos[] = {{u"0"_s, u"true"_s}, {u" 0 "_s, u"true"_s}, {u"00"_s, u"false"_s}, {u"7"_s, u"false"_s}};
    for (const Caso &c : casos) {
        TLeitura l(iPamcard, Pamcard({{u"mensagem.codigo"_s, c.codigo}, {u"mensagem.descricao"_s, u"a &amp; b"_s}}),
                   opCancelar);
        // A refusal is still a readable answer, so LerXml returns true for every code in the
        // table.
        EXPECT_TRUE(l.ok);
        EXPECT_EQ(l.e().Sucesso, c.sucesso) << c.codigo.toStdString();
        EXPECT_EQ(l.e().Mensagem, u"a & b"_s);
    }
    // Without a return element nothing can be judged, so Sucesso stays empty instead of becoming
    // "false".
    TLeitura semReturn(iPamcard, u"<executeResponse/>"_s, opCancelar);
    EXPECT_FALSE(semReturn.ok);
    EXPECT_TRUE(semReturn.e().Sucesso.isEmpty());
}

TEST(LerRetorno_Pamcard, ParesSemValorMaiusculasERepetidos)
{
    // A pair without a value must not borrow from the next one. The empty viagem.id must not
    // become "7" from viagem.digito, and viagem.antt.ciot.numero, which has no value element at
    // all, must not become "P1". The repeated protocolo keeps its first value, P1.
    const QString texto = u"<return><fields><key>MENSAGEM.CODIGO</key><value>0</value></fields>"
                          "<fields><key>viagem.id</key><value/></fields>"
                          "<fields><key>viagem.digito</key><value>7</value></fields>"
                          "<fields><key>viagem.antt.ciot.numero</key></fields>"
                          "<fields><key>viagem.antt.ciot.protocolo</key><value>P1</value></fields>"
                          "<fields><key>viagem.antt.ciot.protocolo</key><value>P2</value></fields>"
                          "<fields><key>viagem.rota.nome</key><value></value></fields></return>"_s;
    TLeitura l(iPamcard, texto, opAdicionar);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.e().Codigo, u"0"_s);
    EXPECT_TRUE(l.e().Id.isEmpty());
    EXPECT_EQ(l.e().Digito, u"7"_s);
    EXPECT_TRUE(l.e().CodigoIdentificacaoOperacao.isEmpty());
    EXPECT_EQ(l.e().Protocolo, u"P1"_s);
    EXPECT_TRUE(l.e().Rota->Nome.isEmpty());
}

TEST(LerRetorno_Pamcard, AdicionarComPracasPontosEPostos)
{
    // Each list is driven by its qtde key: 2 makes the reader look for praca1 and praca2. An item
    // may be incomplete, as praca2 has only a name and still counts. Decimals come here with a
    // comma ("10,5") and with a dot ("3.20").
    TLeitura l(iPamcard,
               Pamcard({{u"mensagem.codigo"_s, u"0"_s},
                        {u"viagem.pedagio.praca.qtde"_s, u"2"_s},
                        {u"viagem.pedagio.praca1.km"_s, u"10,5"_s},
                        {u"viagem.pedagio.praca1.nome"_s, u"A"_s},
                        {u"viagem.pedagio.praca1.seq"_s, u"1"_s},
                        {u"viagem.pedagio.praca1.valor"_s, u"3.20"_s},
                        {u"viagem.pedagio.praca2.nome"_s, u"B"_s},
                        {u"viagem.ponto.qtde"_s, u"1"_s},
                        {u"viagem.ponto1.km"_s, u"1234,5"_s},
                        {u"viagem.posto.qtde"_s, u"1"_s},
                        {u"viagem.posto1.endereco.uf"_s, u"SP"_s}}),
               opAdicionar);
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.e().Pedagio->Pracas->Count(), 2);
    EXPECT_DOUBLE_EQ((*l.e().Pedagio->Pracas)[0].Km, 10.5);
    EXPECT_DOUBLE_EQ((*l.e().Pedagio->Pracas)[0].Valor, 3.2);
    EXPECT_EQ((*l.e().Pedagio->Pracas)[1].Nome, u"B"_s);
    EXPECT_DOUBLE_EQ((*l.e().Rota->Pontos)[0].Km, 1234.5);
    EXPECT_EQ((*l.e().Postos)[0].Endereco->Uf, u"SP"_s);

    // Numbered keys without their count add nothing.
    TLeitura sem(iPamcard, Pamcard({{u"mensagem.codigo"_s, u"0"_s}, {u"viagem.pedagio.praca1.nome"_s, u"A"_s}}),
                 opAdicionar);
    EXPECT_EQ(sem.e().Pedagio->Pracas->Count(), 0);
}

TEST(LerRetorno_Pamcard, NumeroDeTextoNaFormaBrasileira)
{
    // The distance of a point is accepted with a decimal comma and no thousands dot, as in the
    // "1234,5" used above. Empty text, a thousands dot, a decimal dot and letters all stop the
    // reading.
    for (const QString &km : {u""_s, u"1.234,5"_s, u"12.5"_s, u"x"_s}) {
        TLeitura l(iPamcard,
                   Pamcard({{u"mensagem.codigo"_s, u"0"_s},
                            {u"mensagem.descricao"_s, u"ok"_s},
                            {u"viagem.ponto.qtde"_s, u"1"_s},
                            {u"viagem.ponto1.km"_s, km}}),
                   opAdicionar);
        EXPECT_FALSE(l.ok) << km.toStdString();
        // Sucesso is still unset when the bad distance stops the reading, while Mensagem has
        // already been filled. A caller therefore sees neither "true" nor "false" after such a
        // failure.
        EXPECT_TRUE(l.e().Sucesso.isEmpty());
        EXPECT_EQ(l.e().Mensagem, u"ok"_s);
    }
}

TEST(LerRetorno_Pamcard, ObterCodigoIOTEstadoEDatas)
{
    TLeitura l(iPamcard,
               Pamcard({{u"mensagem.codigo"_s, u"0"_s},
                        {u"viagem.antt.ciot.numero"_s, u"123"_s},
                        {u"viagem.antt.ciot.geracao.data"_s, u"31/01/2025"_s},
                        {u"viagem.antt.ciot.encerramento.protocolo"_s, u"E"_s},
                        {u"viagem.antt.ciot.cancelamento.protocolo"_s, u"C"_s},
                        {u"viagem.carga.tipo"_s, u"5"_s},
                        {u"viagem.veiculo.qtde"_s, u"1"_s},
                        {u"viagem.veiculo1.placa"_s, u"ABC-1D23"_s},
                        {u"viagem.obter.uf"_s, u"S"_s}}),
               opObterCodigoIOT);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.e().CodigoIdentificacaoOperacao, u"123"_s);
    EXPECT_EQ(l.e().Data, DataRetorno(2025, 1, 31));
    // The answer has a closure protocol but no closure date, so the date stays zero instead of
    // copying another one.
    EXPECT_TRUE(l.e().DataEncerramento.IsZero());
    // Both a closure and a cancellation protocol came, and the cancellation wins.
    EXPECT_EQ(l.e().EstadoCiot, ecCancelado);
    EXPECT_EQ(l.e().CodigoTipoCarga, tpCargaGeral);
    // The plate is kept without its dash.
    EXPECT_EQ((*l.e().Veiculos)[0].Placa(), u"ABC1D23"_s);
    EXPECT_TRUE(l.e().Rota->ObterUf);
    EXPECT_FALSE(l.e().Rota->ObterPostos);

    // Cargo type 13 is outside the accepted values and fails the reading instead of falling back
    // to a default.
    TLeitura acima(iPamcard, Pamcard({{u"mensagem.codigo"_s, u"0"_s}, {u"viagem.carga.tipo"_s, u"13"_s}}),
                   opObterCodigoIOT);
    EXPECT_FALSE(acima.ok);
}

// A cancellation or closure is read only from a real protocol, dated (when the answer dates it)
// by a real date: a placeholder never turns an open CIOT into a cancelled or closed one.
TEST(LerRetorno_Pamcard, EstadoSoPorProtocoloEDataReais)
{
    struct Caso
    {
        const char *nome;
        // An empty string means the pair is left out of the answer altogether, not sent with an
        // empty value.
        QString encerramento, dataEncerramento, cancelamento, dataCancelamento;
        tpEstadoCIOT estado;
    };
    // The rows cover three groups: real protocols, placeholder protocols (zeros, "null", blanks)
    // and placeholder dates (years 1, 1900 and 9999). In the "encerramento" row a real closure
    // stands beside a cancellation of "0" dated in year 1, and must remain a closure.
    const Caso casos[] = {
        {"nada", {}, {}, {}, {}, ecEmViagem},
        {"cancelamento_sem_data", {}, {}, u"CAN-1"_s, {}, ecCancelado},
        {"cancelamento_com_data", {}, {}, u"CAN-1"_s, u"15/03/2024"_s, ecCancelado},
        {"protocolo_zero", {}, {}, u"0"_s, {}, ecEmViagem},
        {"protocolo_zeros", {}, {}, u"0000000000"_s, {}, ecEmViagem},
        {"protocolo_null", {}, {}, u"null"_s, {}, ecEmViagem},
        {"protocolo_branco", {}, {}, u"   "_s, {}, ecEmViagem},
        {"data_do_ano_um", {}, {}, u"CAN-1"_s, u"01/01/0001"_s, ecEmViagem},
        {"data_do_ano_9999", {}, {}, u"CAN-1"_s, u"31/12/9999"_s, ecEmViagem},
        {"data_de_1900", {}, {}, u"CAN-1"_s, u"01/01/1900"_s, ecEmViagem},
        {"encerramento", u"ENC-1"_s, u"10/02/2024"_s, u"0"_s, u"01/01/0001"_s, ecEncerrado},
        {"encerramento_com_data_falsa", u"ENC-1"_s, u"01/01/0001"_s, {}, {}, ecEmViagem},
        {"cancelamento_vence_encerramento", u"ENC-1"_s, {}, u"CAN-1"_s, u"11/02/2024"_s, ecCancelado},
    };
    for (const Caso &c : casos) {
        // Names the table row in any failure message, since all rows share the same checks.
        SCOPED_TRACE(c.nome);
        QList<QPair<QString, QString>> pares{{u"mensagem.codigo"_s, u"0"_s}, {u"viagem.antt.ciot.numero"_s, u"1"_s}};
        const auto par = [&](const char16_t *chave, const QString &valor) {
            // Only truly empty text is skipped. The three blanks of "protocolo_branco" are sent,
            // so that row tests the trimming and not a missing key.
            if (!valor.isEmpty())
                pares.append({QString::fromUtf16(chave), valor});
        };
        par(u"viagem.antt.ciot.encerramento.protocolo", c.encerramento);
        par(u"viagem.antt.ciot.encerramento.data", c.dataEncerramento);
        par(u"viagem.antt.ciot.cancelamento.protocolo", c.cancelamento);
        par(u"viagem.antt.ciot.cancelamento.data", c.dataCancelamento);
        TLeitura l(iPamcard, Pamcard(pares), opObterCodigoIOT);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.e().EstadoCiot, c.estado);
        // What came is kept as it came.
        EXPECT_EQ(l.e().ProtocoloCancelamento, c.cancelamento.trimmed());
    }
}

TEST(LerRetorno_Pamcard, RecusaSoLePagamentosDeParcela)
{
    TLeitura l(iPamcard,
               Pamcard({{u"mensagem.codigo"_s, u"9"_s},
                        {u"mensagem.descricao"_s, u"Recusado"_s},
                        {u"mensagem.parcela.qtde"_s, u"1"_s},
                        {u"mensagem.parcela1.codigo"_s, u"P9"_s},
                        {u"mensagem.parcela1.descricao"_s, u"Sem saldo"_s},
                        {u"viagem.antt.ciot.numero"_s, u"1"_s}}),
               opAdicionarPagamento);
    ASSERT_TRUE(l.ok);
    // A refused payment still reports its instalments, each joined as code, " - " and description.
    // That lets the caller see which one failed and why.
    EXPECT_EQ(l.e().Sucesso, u"false"_s);
    ASSERT_EQ(l.e().DocumentoPagamento->Count(), 1);
    EXPECT_EQ((*l.e().DocumentoPagamento)[0].Mensagem, u"P9 - Sem saldo"_s);
    // For another operation a refusal stops before the operation's own keys, so the CIOT number in
    // the answer is not stored.
    TLeitura adic(iPamcard, Pamcard({{u"mensagem.codigo"_s, u"9"_s}, {u"viagem.antt.ciot.numero"_s, u"1"_s}}),
                  opAdicionar);
    EXPECT_TRUE(adic.e().CodigoIdentificacaoOperacao.isEmpty());
    // The route identifier has to be numeric, so "abc" fails the reading even though the code is
    // 0.
    TLeitura rota(iPamcard, Pamcard({{u"mensagem.codigo"_s, u"0"_s}, {u"viagem.rota.id"_s, u"abc"_s}}), opIncluirRota);
    EXPECT_FALSE(rota.ok);
}

// A count is a plain number and never reads past the items the answer holds.
TEST(LerRetorno_Pamcard, ContagensLimitadasPeloQueVeio)
{
    struct Caso
    {
        const char *nome;
        TpOperacao op;
        QString chave, contagem;
        bool ok;
        int itens;
        // Picks the list the row is about, because instalments and vehicles land in different
        // fields of the result.
        std::function<int(TRetEnvio &)> lidos;
    } casos[] = {
        {"parcelas_dois_bilhoes", opAdicionarPagamento, u"mensagem.parcela"_s, u"2000000000"_s, true, 2,
         [](TRetEnvio &e) { return int(e.DocumentoPagamento->Count()); }},
        {"veiculos_dois_bilhoes", opObterCodigoIOT, u"viagem.veiculo"_s, u"2000000000"_s, true, 2,
         [](TRetEnvio &e) { return int(e.Veiculos->Count()); }},
        {"parcelas_acima_de_64_bits", opAdicionarPagamento, u"mensagem.parcela"_s, u"99999999999999999999"_s, false, 0,
         [](TRetEnvio &e) { return int(e.DocumentoPagamento->Count()); }},
        {"parcelas_texto_com_numeros", opAdicionarPagamento, u"mensagem.parcela"_s, u"4 de 12.345.678"_s, false, 0,
         [](TRetEnvio &e) { return int(e.DocumentoPagamento->Count()); }},
        {"veiculos_texto_com_numeros", opObterCodigoIOT, u"viagem.veiculo"_s, u"4 de 12.345.678"_s, false, 0,
         [](TRetEnvio &e) { return int(e.Veiculos->Count()); }},
        {"veiculos_negativo", opObterCodigoIOT, u"viagem.veiculo"_s, u"-3"_s, false, 0,
         [](TRetEnvio &e) { return int(e.Veiculos->Count()); }},
        {"parcelas_a_menos", opAdicionarPagamento, u"mensagem.parcela"_s, u" 1 "_s, true, 1,
         [](TRetEnvio &e) { return int(e.DocumentoPagamento->Count()); }},
    };
    for (const Caso &c : casos) {
        // The announced count varies while the answer holds exactly two items. A count of
        // 2000000000 stops at those two, " 1 " is trimmed and reads only the first, and a
        // negative, oversized or mixed text fails with no items.
        QList<QPair<QString, QString>> pares{{u"mensagem.codigo"_s, u"0"_s}, {c.chave + u".qtde"_s, c.contagem}};
        for (int i = 1; i <= 2; ++i) {
            pares.append({c.chave + QString::number(i) + u".codigo"_s, u"C%1"_s.arg(i)});
            // Both key endings are written for every item so that one builder serves instalments
            // and vehicles; each operation finds the ending it needs.
            pares.append({c.chave + QString::number(i) + u".placa"_s, u"ABC1D2%1"_s.arg(i)});
        }
        TLeitura l(iPamcard, Pamcard(pares), c.op);
        EXPECT_EQ(l.ok, c.ok) << c.nome;
        // The list is checked after failures too: a rejected count must not leave a partly read
        // list.
        EXPECT_EQ(c.lidos(l.e()), c.itens) << c.nome;
    }
}

// Each key reads what the reader reads out of the converted pairs: the first pair of a key in
// any case, trimmed, entities decoded, absent and empty keys empty or zero.
TEST(LerRetorno_Pamcard, ChavesLidasComoNoTextoConvertido)
{
    TLeitura l(iPamcard,
               Pamcard({{u"mensagem.codigo"_s, u"0"_s},
                        {u"VIAGEM.ID"_s, u" A1 "_s},
                        {u"viagem.id"_s, u"A2"_s},
                        {u"viagem.antt.ciot.numero"_s, u"x &amp; y"_s},
                        {u"viagem.antt.ciot.aviso.transportador"_s, u""_s},
                        {u"Viagem.Carga.Peso"_s, u"12.5"_s},
                        {u"viagem.carga.peso"_s, u"99"_s},
                        {u"viagem.distancia.km"_s, u" 1.234 km"_s},
                        {u"viagem.id.cliente"_s, u"<b>negrito</b>"_s},
                        {u"viagem.veiculo.qtde"_s, u"3"_s},
                        {u"VIAGEM.VEICULO1.PLACA"_s, u"AAA1111"_s},
                        {u"viagem.veiculo2.rntrc"_s, u"R2"_s},
                        {u"viagem.veiculo22.placa"_s, u"CCC3333"_s}}),
               opObterCodigoIOT);
    ASSERT_TRUE(l.ok);
    // After LerXml this reader holds the pairs converted to tags. Reading the same key from it
    // with CampoTexto or CampoInteiro must agree with the field already filled.
    TLeitor &convertido = l.r.Leitor();
    const TRetEnvio &e = l.e();
    EXPECT_EQ(e.Id, u"A1"_s);
    EXPECT_EQ(e.Id, CampoTexto(convertido, u"viagem.id"_s));
    EXPECT_EQ(e.CodigoIdentificacaoOperacao, u"x & y"_s);
    EXPECT_EQ(e.IdOperacaoCliente, CampoTexto(convertido, u"viagem.id.cliente"_s));
    EXPECT_TRUE(e.AvisoTransportador.isEmpty());
    EXPECT_TRUE(e.Protocolo.isEmpty());
    // The first pair wins whatever its case: "Viagem.Carga.Peso" with 12.5 hides the later
    // lower-case 99.
    EXPECT_DOUBLE_EQ(e.PesoCarga, 12.5);
    // An integer field tolerates separators and a unit, so " 1.234 km" gives 1234. A qtde count is
    // stricter and refuses text mixed with digits.
    EXPECT_EQ(e.DistanciaPercorrida, 1234);
    EXPECT_EQ(e.DistanciaPercorrida, CampoInteiro(convertido, u"viagem.distancia.km"_s));
    EXPECT_EQ(e.CargaPerfilId, 0);
    EXPECT_TRUE(e.DataFimViagem.IsZero());
    // Item 3 has no key ("veiculo22" is not item 2 nor 3): two vehicles.
    ASSERT_EQ(e.Veiculos->Count(), 2);
    EXPECT_EQ((*e.Veiculos)[0].Placa(), u"AAA1111"_s);
    EXPECT_EQ((*e.Veiculos)[1].RNTRC, u"R2"_s);
    EXPECT_TRUE((*e.Veiculos)[1].Placa().isEmpty());

    // Decimals as integers with implied decimals when the reader is told so.
    TRetornoEnvio inteiros;
    inteiros.Integradora = iPamcard;
    inteiros.Operacao = opPagamentoPedagio;
    // Has to be set before LerXml, which TLeitura would already have run in its constructor. With
    // it on, the last two digits are decimals: "12345" becomes 123.45.
    inteiros.Leitor().FloatIsIntString = true;
    inteiros.Leitor().Arquivo = Pamcard({{u"mensagem.codigo"_s, u"0"_s}, {u"viagem.pedagio.valor"_s, u"12345"_s}});
    ASSERT_TRUE(inteiros.LerXml());
    EXPECT_DOUBLE_EQ(inteiros.RetEnvio().Pedagio->Valor, 123.45);
}

// Every item of long lists is read, each key at a cost that does not grow with the answer: the
// reading work at ten times the items is about ten times as much.
TEST(LerRetorno_Pamcard, ListasLongasLidasEmTrabalhoLinear)
{
    struct Caso
    {
        int itens;
        qint64 percorridos = 0;
    } casos[] = {{1000}, {10000}};
    for (Caso &c : casos) {
        QList<QPair<QString, QString>> pares{{u"mensagem.codigo"_s, u"0"_s},
                                             {u"viagem.pedagio.praca.qtde"_s, QString::number(c.itens)},
                                             {u"viagem.ponto.qtde"_s, QString::number(c.itens)}};
        for (int i = 1; i <= c.itens; ++i) {
            // Names and sequence numbers carry the index, so checking the last item proves that
            // its own keys were read and not those of another item. Five pairs are written per
            // index.
            const QString n = QString::number(i);
            pares.append({u"viagem.pedagio.praca%1.nome"_s.arg(n), u"Praca "_s + n});
            pares.append({u"viagem.pedagio.praca%1.seq"_s.arg(n), n});
            pares.append({u"viagem.pedagio.praca%1.valor"_s.arg(n), u"1.50"_s});
            pares.append({u"viagem.ponto%1.cidade.nome"_s.arg(n), u"Cidade "_s + n});
            pares.append({u"viagem.ponto%1.km"_s.arg(n), u"2,5"_s});
        }
        TLeitura l(iPamcard, Pamcard(pares), opAdicionar);
        ASSERT_TRUE(l.ok);
        ASSERT_EQ(l.e().Pedagio->Pracas->Count(), c.itens);
        EXPECT_EQ((*l.e().Pedagio->Pracas)[c.itens - 1].Nome, u"Praca %1"_s.arg(c.itens));
        EXPECT_EQ((*l.e().Pedagio->Pracas)[c.itens - 1].Seq, c.itens);
        ASSERT_EQ(l.e().Rota->Pontos->Count(), c.itens);
        EXPECT_EQ((*l.e().Rota->Pontos)[c.itens - 1].CidadeNome, u"Cidade %1"_s.arg(c.itens));
        EXPECT_DOUBLE_EQ((*l.e().Rota->Pontos)[c.itens - 1].Km, 2.5);
        // Taken from TRetornoEnvio itself, not from its Leitor as in the eFrete list test.
        c.percorridos = l.r.CaracteresPercorridos();
    }
    EXPECT_LE(casos[1].percorridos, 11 * casos[0].percorridos) << casos[0].percorridos << " " << casos[1].percorridos;
}

// Value tags never closed before the next key read as no value, in work that grows with the text.
TEST(LerRetorno_Pamcard, ValoresSemFechoLidosEmTrabalhoLinear)
{
    struct Caso
    {
        int abertos;
        qint64 percorridos = 0;
    } casos[] = {{1000}, {10000}};
    for (Caso &c : casos) {
        // Half of the unclosed tags carry an attribute, so both ways of opening a value are
        // covered. Looking ahead for a closing tag from each of them would cross the rest of the
        // text every time and make the work quadratic.
        const QString abertos = u"<value>"_s.repeated(c.abertos) + u"<value a=\"1\">"_s.repeated(c.abertos);
        TLeitura l(iPamcard,
                   u"<return><key>mensagem.descricao</key>"_s + abertos
                       + u"<key>mensagem.codigo</key><value>0</value></return>"_s,
                   opCancelar);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.e().Sucesso, u"true"_s);
        // The only closing tag belongs to mensagem.codigo, beyond the next key, so its "0" must
        // not become the description.
        EXPECT_TRUE(l.e().Mensagem.isEmpty());
        c.percorridos = l.r.CaracteresPercorridos();
    }
    EXPECT_LE(casos[1].percorridos, 11 * casos[0].percorridos) << casos[0].percorridos << " " << casos[1].percorridos;
}

// ---- agency ------------------------------------------------------------------------------------

TEST(LerRetorno_ANTT, CancelamentoComListaDeMensagens)
{
    TLeitura l(iANTT,
               uR"({"Codigo":110,"Mensagem":["a","b"],"Protocolo":"p","DataCancelamento":"2025-01-31T10:00:00"})"_s,
               opCancelar);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.e().Codigo, u"110"_s);
    // A list of messages is joined with " | " into one text.
    EXPECT_EQ(l.e().Mensagem, u"a | b"_s);
    EXPECT_EQ(l.e().ProtocoloServico, u"p"_s);
    // For a cancellation the single Protocolo fills both the service protocol and the cancellation
    // protocol.
    EXPECT_EQ(l.e().ProtocoloCancelamento, u"p"_s);
    // Success comes from the code: 110 counts as success, and a numeric code is stored as text.
    EXPECT_EQ(l.e().Sucesso, u"true"_s);
    EXPECT_EQ(l.e().DataCancelamento, DataRetorno(2025, 1, 31, 10));
}

TEST(LerRetorno_ANTT, CasosDeResposta)
{
    TLeitura semCodigo(iANTT, uR"({"Mensagem":"x","CodigoIdentificacaoOperacao":"C1"})"_s, opObterCodigoIOT);
    EXPECT_TRUE(semCodigo.ok);
    // A missing code is a refusal, not a reading failure, and the operation's keys are read all
    // the same.
    EXPECT_EQ(semCodigo.e().Sucesso, u"false"_s);
    EXPECT_EQ(semCodigo.e().CodigoIdentificacaoOperacao, u"C1"_s);

    // The code may also come as a string. An empty CodigoIdentificacaoOperacao gives way to
    // IdOperacaoTransporte, here "ID9".
    TLeitura adic(iANTT, uR"({"Codigo":"111","CodigoIdentificacaoOperacao":"","IdOperacaoTransporte":"ID9"})"_s,
                  opAdicionar);
    EXPECT_EQ(adic.e().CodigoIdentificacaoOperacao, u"ID9"_s);

    // Only a JSON object is accepted. An array, plain text or blanks fail before any field is set.
    for (const QString &texto : {uR"(["a"])"_s, u"texto"_s, u"   "_s}) {
        TLeitura l(iANTT, texto, opCancelar);
        EXPECT_FALSE(l.ok) << texto.toStdString();
        EXPECT_TRUE(l.e().Codigo.isEmpty() && l.e().Sucesso.isEmpty());
    }
    // A failure in the operation's keys keeps the common ones.
    TLeitura data(iANTT, uR"({"Codigo":110,"DataEncerramento":"2025-02-30"})"_s, opEncerrar);
    EXPECT_FALSE(data.ok);
    // 30 February stops the reading at the closure date, after Sucesso was already derived from
    // code 110. A caller has to check the result of LerXml as well as Sucesso.
    EXPECT_EQ(data.e().Sucesso, u"true"_s);
}

TEST(LerRetorno_ANTT, FrotaEExcecao)
{
    TLeitura f(iANTT, uR"({"Codigo":110,"CpfCnpjTransportador":"1","TipoTransportador":"CTC","RNTRCAtivo":true,
                    "Frota":[{"PlacaVeiculo":"AAA-1234","SituacaoVeiculoFrotaTransportador":true},{"PlacaVeiculo":"B"}]})"_s,
               opConsultarFrota);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.e().Proprietario->Tipo, tpCTC);
    EXPECT_TRUE(f.e().Proprietario->RNTRCAtivo);
    // The second vehicle has only a plate and still counts as an item.
    ASSERT_EQ(f.e().Veiculos->Count(), 2);
    EXPECT_EQ((*f.e().Veiculos)[0].Placa(), u"AAA1234"_s);
    EXPECT_TRUE((*f.e().Veiculos)[0].SituacaoVeiculo);
    // For this operation the data sits inside Retorno, and its Flag becomes Excecao.
    TLeitura e(iANTT, uR"({"Codigo":110,"Retorno":{"CpfCnpjTransportador":"9","Flag":true}})"_s, opConsultarExcecao);
    EXPECT_TRUE(e.ok && e.e().Excecao);
    EXPECT_EQ(e.e().Proprietario->CNPJ, u"9"_s);
    // An unknown transporter type fails the reading instead of being given a default.
    TLeitura tipo(iANTT, uR"({"Codigo":110,"TipoTransportador":"XYZ"})"_s, opConsultarSituacaoTransportador);
    EXPECT_FALSE(tipo.ok);
}
