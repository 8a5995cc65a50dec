/*
 * Fills a TCIOT document for one operation, has TCIOTW write the Pamcard request for it, and
 * compares the body and the alert list with stored golden cases. The filler functions put the data
 * in the document, TEscrita joins document, dispatcher and writer, and Gerar() starts the writing.
 * The body is a list of key and value pairs, so a variant is expected by taking lines out of the
 * golden pair list, or putting lines in, before a body is built from it. Provider and operation
 * must be set before generation, since they select the writer and the request.
 */
#include "CasosPamcard.h"
#include "ProvedoresCIOTFalsos.h"
#include "REZaVOvException.h"
#include "TestSupport.h"
#include "component/zcnCIOT.h"
#include "component/zcnCIOTW.h"
#include "component/zcnCIOTW_Pamcard.h"

#include <functional>

using namespace Qt::StringLiterals;
using namespace casos_pamcard;

namespace {
// The golden alert lists depend on this layout. With it the pair's key stands in the description
// slot, which gives lines such as "viagem.quitacao.desconto.faixa1.percentual: Tamanho maior que o
// máximo permitido [10]".
const QString kFormato = u"%DESCRICAO%: %MSG%"_s;

// The pair routines, open to the tests.
class TPamcardAberto : public TCIOTW_Pamcard
{
public:
    using TCIOTW_Pamcard::GerarChaveValor;
    using TCIOTW_Pamcard::GerarIdentificacao;
    using TCIOTW_Pamcard::TCIOTW_Pamcard;
};

// Matches by prefix, so one call can remove a whole family: "viagem.ponto" takes out each line
// that begins with it, whatever number or field follows. The order of the remaining lines is kept,
// and the body comparison needs that order.
QString SemLinhas(const QString &lista, const QString &inicio)
{
    QStringList linhas = lista.split(u'\n');
    linhas.removeIf([&](const QString &l) { return l.startsWith(inicio); });
    return linhas.join(u'\n');
}

// A fresh document and dispatcher on the Pamcard writer, with the program's alert format.
struct TEscrita
{
    // Must stay declared before w: members are built in declaration order and destroyed in
    // reverse, so the document exists for as long as the dispatcher that holds its address.
    TCIOT ciot;
    TCIOTW w{&ciot};
    bool resultado = false;

    // The provider is set first because CIOTWClass() then gives the Pamcard writer, and the alert
    // format has to land on that writer's own generator.
    explicit TEscrita(TpOperacao op)
    {
        w.SetIntegradora(iPamcard);
        w.CIOTWClass().Gerador().Opcoes.FormatoAlerta = kFormato;
        ciot.Integradora->Operacao = op;
    }
    TGerador &Gerador() { return w.CIOTWClass().Gerador(); }
    // Keeps the result as well as returning it, so that a test can compare the output first and
    // check the result afterwards.
    bool Gerar() { return resultado = w.GerarXml(); }
};

// Fills the fields that route registration and routing have in common; Id and IdCliente differ
// between the two and are left to the callers. Without points the collection stays empty, which
// the variants use to expect a body with no "viagem.ponto" lines.
void Rota(TRota &r, bool comPontos)
{
    r.Nome = u"Rota Sul"_s;
    r.OrigemPaisNome = u"Brasil"_s;
    r.OrigemEstadoNome = u"São Paulo"_s;
    r.OrigemCidadeIbge = 3509502;
    r.OrigemCidadeNome = u"Campinas"_s;
    r.OrigemCidadeLatitude = u"-22.9056"_s;
    r.OrigemCidadeLongitude = u"-47.0608"_s;
    r.OrigemCidadeCep = u"13010-050"_s;
    r.DestinoPaisNome = u"Brasil"_s;
    r.DestinoEstadoNome = u"Paraná"_s;
    r.DestinoCidadeIbge = 4106902;
    r.DestinoCidadeNome = u"Curitiba"_s;
    r.DestinoCidadeCep = u"80010-000"_s;
    r.DestinoEixoSuspenso = true;
    r.ObterUf = true;
    if (!comPontos)
        return;
    // The three points carry less and less data: the first is complete, the second has no postal
    // code, coordinates or distance, and the third has just a country. Together they show what is
    // written for a partly filled item.
    TRotaPontoCollectionItem &p1 = r.Pontos->New();
    p1.PaisNome = u"Brasil"_s;
    p1.EstadoNome = u"São Paulo"_s;
    p1.CidadeNome = u"Registro"_s;
    p1.CidadeIbge = 3542602;
    p1.CidadeCep = u"11900-000"_s;
    p1.CidadeLatitude = u"-24.4979"_s;
    p1.CidadeLongitude = u"-47.8449"_s;
    p1.Km = 180;
    TRotaPontoCollectionItem &p2 = r.Pontos->New();
    p2.PaisNome = u"Brasil"_s;
    p2.EstadoNome = u"Paraná"_s;
    p2.CidadeNome = u"Campina Grande do Sul"_s;
    p2.CidadeIbge = 4104006;
    p2.EixoSuspenso = true;
    r.Pontos->New().PaisNome = u"Brasil"_s;
}

// Also fills fields that belong to the routing request. If the writer sent one of them here, the
// body would differ from the golden one.
void InserirRota(TCIOT &ciot, bool comPontos)
{
    TIncluirRota &o = *ciot.IncluirRota;
    o.MatrizCNPJ = u"11222333000181"_s;
    o.Rota->IdCliente = 77;
    o.Rota->Id = 9; // only the router sends it
    Rota(*o.Rota, comPontos);
    o.Pedagio->Caminho = 0;
    o.Pedagio->ObterPraca = true; // only the router sends it
}

// The counterpart of InserirRota: here Id is the field that is sent and IdCliente the one that
// must stay out, so mixing up the two identifiers fails one case or the other.
void Roteirizar(TCIOT &ciot, bool comPontos)
{
    TRoterizar &o = *ciot.Roterizar;
    o.MatrizCNPJ = u"11222333000181"_s;
    o.VeiculoCategoria = u"7"_s;
    o.VeiculoCategoriaEixoSuspenso = u"2"_s;
    o.Rota->Id = 55;
    o.Rota->IdCliente = 8; // only the route registration sends it
    Rota(*o.Rota, comPontos);
    TPedagio &p = *o.Pedagio;
    p.ObterPraca = true;
    p.ObterRota = true;
    p.SolucaoId = 2;
    p.Caminho = 1;
}

// A person as card holder, with identity document, birth data, phone and e-mail filled. Document
// numbers come with punctuation here, while CartaoCnpj gives the same head office number as bare
// digits.
void CartaoCpf(TCIOT &ciot)
{
    TIncluirCartaoPortador &o = *ciot.IncluirCartaoPortador;
    o.MatrizCNPJ = u"11.222.333/0001-81"_s;
    // A single blank rather than an empty text, so the case covers a branch number that has length
    // but no digits.
    o.FilialCNPJ = u" "_s;
    TPessoa &p = *o.Portador;
    p.CpfOuCnpj = u"123.456.789-09"_s;
    p.Rg = u"12.345.678-X"_s;
    p.RgUf = u"SP"_s;
    p.RgEmissorId = 4;
    p.RgDataEmissao = Dia(2000, 1, 20);
    p.NomeOuRazaoSocial = u"José da Silva"_s;
    p.DataNascimento = Dia(1980, 4, 15);
    p.NacionalidadeId = 1;
    p.NaturalidadeIbge = 3509502;
    p.Sexo = u"M"_s;
    Endereco(*p.Endereco, u"Av. Brasil"_s, u"1500"_s, u"Apto 12"_s, u"Jardim América"_s, 3509502, u"13010-050"_s);
    p.Endereco->xMunicipio = u"Campinas"_s;
    p.Endereco->Uf = u"SP"_s;
    p.Endereco->xPais = u"Brasil"_s;
    p.Endereco->PropriedadeTipoId = 1;
    p.Endereco->ResideDesde = u"01/2010"_s;
    p.Telefones->Fixo->DDD = 19;
    p.Telefones->Fixo->Numero = 32345678;
    p.EMail = u"jose@exemplo.com.br"_s;
    TCartao &c = *p.InformacoesBancarias->Cartao;
    c.Numero = u"6789012345678901"_s;
    c.NumeroControle = u"77"_s;
    c.EmpresaNome = u"Cartões Brasil"_s;
    c.EmpresaCNPJ = u"33.444.555/0001-66"_s;
    c.EmpresaRNTRC = u"0012-3456"_s;
}

// A company as card holder. The personal fields, the phone, the e-mail and the address complement
// keep their defaults, so the golden body shows how the writer treats them when unset.
void CartaoCnpj(TCIOT &ciot)
{
    TIncluirCartaoPortador &o = *ciot.IncluirCartaoPortador;
    o.MatrizCNPJ = u"11222333000181"_s;
    o.FilialCNPJ = u"11222333000262"_s;
    TPessoa &p = *o.Portador;
    p.CpfOuCnpj = u"22.333.444/0001-55"_s;
    p.RNTRC = u"012345678"_s;
    p.NomeOuRazaoSocial = u"Transportes São José Ltda"_s;
    Endereco(*p.Endereco, u"Rua das Flores"_s, u"100"_s, {}, u"Centro"_s, 3550308, u"01310-100"_s);
    p.Endereco->xMunicipio = u"São Paulo"_s;
    p.Endereco->Uf = u"SP"_s;
    p.Endereco->xPais = u"Brasil"_s;
    p.InformacoesBancarias->Cartao->Numero = u"6789012345670000"_s;
    p.InformacoesBancarias->Cartao->EmpresaCNPJ = u"33444555000166"_s;
}

// The head office number is punctuated and the branch number is not, so one request covers both
// input forms.
void PagarPedagio(TCIOT &ciot)
{
    TPagamentoPedagio &o = *ciot.PagamentoPedagio;
    o.MatrizCNPJ = u"11.222.333/0001-81"_s;
    o.FilialCNPJ = u"11222333000262"_s;
    o.IdOperacaoIntegradora = u"1001"_s;
    o.IdOperacaoCliente = kIdCliente;
    o.CodigoIdentificacaoOperacao = kCiot;
}

// Fills the three identifiers and a weight, then adds a trip and a withdrawal count that must
// leave no trace in the body.
void EncerrarSemItens(TCIOT &ciot)
{
    TEncerrarOperacao &o = *ciot.EncerrarOperacao;
    o.MatrizCNPJ = u"11222333000181"_s;
    o.IdOperacaoIntegradora = u"1001"_s;
    o.IdOperacaoCliente = kIdCliente;
    o.CodigoIdentificacaoOperacao = kCiot;
    o.PesoCarga = 1000;
    // Not part of the closing.
    o.Viagens->New().DistanciaPercorrida = 10;
    o.QuantidadeSaques = 2;
}

// Two instalments, to show the numbering of repeated items. Their provider ids differ in length,
// "1" against "123", so both a short and a longer value are written.
void PagarParcela(TCIOT &ciot)
{
    TAdicionarPagamento &o = *ciot.AdicionarPagamento;
    o.MatrizCNPJ = u"11222333000181"_s;
    o.CodigoIdentificacaoOperacao = kCiot;
    TPagamentoCollectionItem &p1 = o.Pagamentos->New();
    p1.IdIntegradora = u"1"_s;
    p1.IdPagamentoCliente = u"PG-1"_s;
    p1.Valor = 100; // not part of the request
    TPagamentoCollectionItem &p2 = o.Pagamentos->New();
    p2.IdIntegradora = u"123"_s;
    p2.IdPagamentoCliente = u"PG-2"_s;
}
} // namespace

// Calls the pair routine directly instead of going through GerarXml. The test therefore does by
// hand what generation would otherwise do: it links the document, opens the arg0 group, writes the
// context, and closes the group at the end.
TEST(TCIOTW_Pamcard, RegraDoPar)
{
    TCIOT ciot;
    TCIOTW dono(&ciot);
    TPamcardAberto w(dono);
    w.CIOT = &ciot;
    TGerador &g = w.Gerador();
    g.Opcoes.FormatoAlerta = kFormato;
    g.wGrupo(u"arg0"_s);
    g.wCampo(tcStr, {}, u"context"_s, 1, 99, 1, u"Teste"_s);
    TObjectBase base;
    // Punctuation without a single digit, so nothing is left of the number once separators are
    // dropped.
    base.FilialCNPJ = u"./-"_s;
    w.GerarIdentificacao(base);

    // One row per rule, with ocorrencias 1 for a required pair and 0 for an optional one. Several
    // values sit on a limit: 2147483648 is one above the largest signed 32-bit integer, 123 has
    // three digits against a minimum of four, and "Texto comprido" has 14 characters against a
    // maximum of 5. The date 1899-12-30 10:30 is day zero of TDateTime with a time on it, so a
    // date counted as empty need not be numerically zero.
    struct Par
    {
        TZORoTipoCampo tipo;
        const char16_t *chave;
        int minimo, maximo, ocorrencias;
        QVariant valor;
    } pares[] = {
        {tcStr, u"texto.obrigatorio.vazio", 1, 10, 1, u""_s},
        {tcDatVcto, u"data.obrigatoria.vazia", 1, 10, 1, QVariant::fromValue(TDateTime())},
        {tcInt, u"inteiro.opcional.zero", 1, 5, 0, 0},
        {tcInt, u"inteiro.opcional.vazio", 1, 5, 0, u""_s},
        {tcInt, u"inteiro.opcional.letras", 1, 5, 0, u"abc"_s},
        {tcInt, u"inteiro.opcional.acima.de.32.bits", 1, 10, 0, u"2147483648"_s},
        {tcStr, u"texto.opcional.brancos", 1, 10, 0, u"   "_s},
        {tcStr, u"texto.opcional.vazio", 1, 10, 0, u""_s},
        {tcDatVcto, u"data.opcional.vazia", 1, 10, 0, QVariant::fromValue(TDateTime::Encode(1899, 12, 30, 10, 30))},
        {tcDatVcto, u"data", 1, 10, 1, QVariant::fromValue(TDateTime::Encode(2026, 3, 5, 14, 30))},
        {tcInt, u"inteiro.minimo", 4, 4, 1, 123},
        {tcInt, u"inteiro.obrigatorio.zero", 1, 1, 1, 0},
        {tcDe2, u"decimal2", 1, 7, 1, 1234.5},
        {tcDe3, u"decimal3", 1, 7, 0, 2.5},
        {tcDe2, u"decimal.obrigatorio.zero", 1, 5, 1, 0.0},
        {tcDe2, u"decimal.opcional.zero", 1, 5, 0, 0.0},
        {tcStr, u"texto.longo", 1, 5, 0, u"Texto comprido"_s},
        {tcStr, u"texto.filtrado", 1, 60, 0, u"Ação  <b> & \"x\" 'y' €\u4e2d\nfim"_s},
    };
    // Pairs and alerts are compared in order, so moving a row in the table means moving its lines
    // in the golden files too.
    for (const Par &p : pares)
        w.GerarChaveValor(p.tipo, {}, QString::fromUtf16(p.chave), p.minimo, p.maximo, p.ocorrencias, p.valor);
    g.wGrupo(u"/arg0"_s);

    ConfereCorpo(g.ArquivoFormatoXML, CorpoDoCaso(u"regra-par"_s));
    EXPECT_EQ(g.ListaDeAlertas, AlertasDoCaso(u"regra-par"_s));
}

// Runs the whole path from document to body once per operation or input form. Fillers that take
// the TCIOT are listed directly; the shared ones take a single request object and need a lambda to
// pick it out.
TEST(TCIOTW_Pamcard, CasosDeOuro)
{
    struct Caso
    {
        // Also the key under which the golden body and alerts are looked up, so renaming a case
        // means renaming its stored data.
        const char16_t *nome;
        TpOperacao op;
        std::function<void(TCIOT &)> preparar;
    } casos[] = {
        {u"inserir-contrato", opAdicionar, [](TCIOT &c) { ContratoFrete(*c.AdicionarOperacao); }},
        {u"inserir-rota", opIncluirRota, [](TCIOT &c) { InserirRota(c, true); }},
        {u"roteirizar", opRoteirizar, [](TCIOT &c) { Roteirizar(c, true); }},
        {u"cartao-cpf", opIncluirCartaoPortador, CartaoCpf},
        {u"cartao-cnpj", opIncluirCartaoPortador, CartaoCnpj},
        {u"pagar-pedagio", opPagamentoPedagio, PagarPedagio},
        {u"consultar-contrato", opObterCodigoIOT, [](TCIOT &c) { ConsultaContrato(*c.ObterCodigoOperacaoTransporte); }},
        {u"cancelar-so-ciot", opCancelar, [](TCIOT &c) { CancelamentoSoCiot(*c.CancelarOperacao); }},
        {u"encerrar-sem-itens", opEncerrar, EncerrarSemItens},
        {u"encerrar-so-ciot", opEncerrar, [](TCIOT &c) { EncerramentoSoCiot(*c.EncerrarOperacao); }},
        {u"pagar-parcela", opAdicionarPagamento, PagarParcela},
        {u"retificar", opRetificar, [](TCIOT &c) { c.RetificarOperacao->CodigoIdentificacaoOperacao = kCiot; }},
    };
    for (const Caso &c : casos) {
        const QString nome = QString::fromUtf16(c.nome);
        SCOPED_TRACE(nome.toStdString());
        // Built anew for each case, so no data, alerts or counters pass from one case to the next.
        TEscrita e(c.op);
        c.preparar(e.ciot);
        e.Gerar();
        ConfereCorpo(e.Gerador().ArquivoFormatoXML, CorpoDoCaso(nome));
        const QStringList alertas = AlertasDoCaso(nome);
        EXPECT_EQ(e.Gerador().ListaDeAlertas, alertas);
        // Generation must report success exactly when the expected alert list is empty: a single
        // alert is enough for false.
        EXPECT_EQ(e.resultado, alertas.isEmpty());
    }
}

// Variants of a golden case: the golden list with lines taken out or put in.
TEST(TCIOTW_Pamcard, VariantesDosCasosDeOuro)
{
    // Ends in a line break so that it can be put straight in front of another key. The numbers
    // follow from the values set below: 1.5 is written as 1.50, 100.5 as 100.500 and 10 as 10.00.
    const QString quitacao = u"viagem.quitacao.indicador=S\n"
                             "viagem.quitacao.origem.pagamento=1\n"
                             "viagem.quitacao.prazo=5\n"
                             "viagem.quitacao.entrega.ressalva=S\n"
                             "viagem.quitacao.desconto.tipo=1\n"
                             "viagem.quitacao.desconto.tolerancia=1.50\n"
                             "viagem.quitacao.desconto.faixa.qtde=1\n"
                             "viagem.quitacao.desconto.faixa1.ate=100.500\n"
                             "viagem.quitacao.desconto.faixa1.percentual=10.00\n"_s;
    struct Caso
    {
        const char16_t *nome;
        TpOperacao op;
        std::function<void(TCIOT &)> preparar;
        // Turns the golden pair list into the one expected for the variant; CorpoDosPares then
        // builds the body from the result.
        std::function<QString(const QString &)> ajustar;
        // Appended after the golden alerts. The lists are compared in order, so this fits just
        // those alerts that come after the golden ones.
        QStringList alertasAMais;
    } casos[] = {
        {u"inserir-rota",
         opIncluirRota,
         [](TCIOT &c) { InserirRota(c, false); },
         [](const QString &l) { return SemLinhas(l, u"viagem.ponto"_s); },
         {}},
        {u"roteirizar",
         opRoteirizar,
         [](TCIOT &c) { Roteirizar(c, false); },
         [](const QString &l) { return SemLinhas(l, u"viagem.ponto"_s); },
         {}},
        {u"inserir-contrato",
         opAdicionar,
         [](TCIOT &c) {
             ContratoFrete(*c.AdicionarOperacao);
             c.AdicionarOperacao->DiferencaFreteCredito = false;
         },
         [](const QString &l) { return SemLinhas(l, u"viagem.diferencafrete.credito"_s); },
         {}},
        {u"inserir-contrato",
         opAdicionar,
         [](TCIOT &c) {
             ContratoFrete(*c.AdicionarOperacao);
             // Both the distance and the document lines are expected to vanish with the trips,
             // hence the two nested SemLinhas calls.
             c.AdicionarOperacao->Viagens->Clear();
         },
         [](const QString &l) { return SemLinhas(SemLinhas(l, u"viagem.distancia.km"_s), u"viagem.documento"_s); },
         {}},
        {u"inserir-contrato",
         opAdicionar,
         [](TCIOT &c) {
             ContratoFrete(*c.AdicionarOperacao);
             TQuitacao &q = *c.AdicionarOperacao->Quitacao;
             q.Indicador = true;
             q.OrigemPagamento = 1;
             q.Prazo = 5;
             q.EntregaRessalva = true;
             q.DescontoTipo = 1;
             q.DescontoTolerancia = 1.5;
             TDescontoFaixaCollectionItem &f = q.DescontoFaixas->New();
             f.Ate = 100.5;
             // Written as 10.00, which is reported as too long. The pair still goes into the body,
             // so this variant expects a line and an alert for the same value.
             f.Percentual = 10;
         },
         [&](const QString &l) {
             // replace() acts on every occurrence, so the key must appear once in the golden list;
             // a second one would put the settlement block in twice.
             return QString(l).replace(u"viagem.diferencafrete.credito"_s,
                                       quitacao + u"viagem.diferencafrete.credito"_s);
         },
         {u"viagem.quitacao.desconto.faixa1.percentual: Tamanho maior que o máximo permitido [10]"_s}},
    };
    for (const Caso &c : casos) {
        const QString nome = QString::fromUtf16(c.nome);
        SCOPED_TRACE(nome.toStdString());
        TEscrita e(c.op);
        c.preparar(e.ciot);
        e.Gerar();
        ConfereCorpo(e.Gerador().ArquivoFormatoXML, CorpoDosPares(c.ajustar(ArquivoDoCaso(nome, u"pares.txt"_s))));
        EXPECT_EQ(e.Gerador().ListaDeAlertas, AlertasDoCaso(nome) + c.alertasAMais);
    }
}

// Checks that a subcontractor is numbered between the other payees: types 1, 2 and 3 get the
// numbers 1, 2 and 3, and document 12345678909 is found under number 3.
TEST(TCIOTW_Pamcard, SubcontratadoTomaONumero2EContadoresRecomecam)
{
    TEscrita e(opAdicionar);
    TAdicionarOperacao &o = *e.ciot.AdicionarOperacao;
    ContratoFrete(o);
    o.Subcontratante->CpfOuCnpj = u"98765432100"_s;
    o.Subcontratante->NomeOuRazaoSocial = u"Sub"_s;
    e.Gerar();
    // Lookup by key makes these checks independent of the pair order. A missing key reads as an
    // empty text, so an expected value fails when its pair is absent, while proving absence takes
    // contains().
    QMap<QString, QString> pares;
    for (const auto &[chave, valor] : TPamcardFalso::Campos(e.Gerador().ArquivoFormatoXML.toUtf8()))
        pares.insert(chave, valor);
    EXPECT_EQ(pares.value(u"viagem.favorecido.qtde"_s), u"3"_s);
    EXPECT_EQ(pares.value(u"viagem.favorecido1.tipo"_s), u"1"_s);
    EXPECT_EQ(pares.value(u"viagem.favorecido2.tipo"_s), u"2"_s);
    EXPECT_EQ(pares.value(u"viagem.favorecido2.documento1.numero"_s), u"98765432100"_s);
    EXPECT_EQ(pares.value(u"viagem.favorecido2.meio.pagamento"_s), u"0"_s);
    EXPECT_FALSE(pares.contains(u"viagem.favorecido2.conta.tipo"_s));
    EXPECT_EQ(pares.value(u"viagem.favorecido3.tipo"_s), u"3"_s);
    EXPECT_EQ(pares.value(u"viagem.favorecido3.documento1.numero"_s), u"12345678909"_s);

    // A second generation numbers payees and fiscal persons from 1 again.
    o.Subcontratante->CpfOuCnpj.clear();
    // Two runs on the same writer: counters that kept their values would change the payee numbers
    // and break the match. Only the subcontractor's document was cleared, not the name, so the
    // document decides whether that payee is written.
    e.Gerar();
    e.Gerar();
    ConfereCorpo(e.Gerador().ArquivoFormatoXML, CorpoDoCaso(u"inserir-contrato"_s));
    EXPECT_EQ(e.Gerador().ListaDeAlertas, AlertasDoCaso(u"inserir-contrato"_s));
}

// Operations without a Pamcard request must fail with the same alerts as the "retificar" case.
TEST(TCIOTW_Pamcard, OperacaoSemRequisicaoNaoTemCorpo)
{
    for (const TpOperacao op : {opRetificar, opConsultaViagem, opAdicionarViagem, opConsultaParcela, opConsultarCartao,
                                opConsultarFavorecido, opConsultarTAG, opLogin, opConsultarCIOTGerado}) {
        SCOPED_TRACE(TpOperacaoToStr(op).toStdString());
        TEscrita e(op);
        // A leftover body from earlier work; it must be emptied, or the old request could be taken
        // for the new one.
        e.Gerador().ArquivoFormatoXML = u"<arg0>velho</arg0>"_s;
        EXPECT_FALSE(e.Gerar());
        EXPECT_EQ(e.Gerador().ArquivoFormatoXML, QString());
        EXPECT_EQ(e.Gerador().ListaDeAlertas, AlertasDoCaso(u"retificar"_s));
    }
}

TEST(TCIOTW_Pamcard, EscritorDaIntegradoraENomeDeArquivo)
{
    TCIOT ciot;
    TCIOTW w(&ciot);
    w.SetIntegradora(iPamcard);
    // The pointer form of dynamic_cast gives null for another writer type, and the assertion then
    // ends the test before the pointer is used.
    auto *pamcard = dynamic_cast<TCIOTW_Pamcard *>(&w.CIOTWClass());
    ASSERT_NE(pamcard, nullptr);
    EXPECT_EQ(pamcard->CIOT, &ciot);
    // Pamcard has no file name to offer: the call must throw with exactly this text, unlike the
    // eFrete writer, which returns an empty name.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { pamcard->ObterNomeArquivo(); }),
              u"TCIOTW_Pamcard.ObterNomeArquivo, não implementado"_s);
}
