#include "component/RORuVUVO.h"
#include "component/RORuVUVOWebServices.h"
#include "component/zcnCIOT.h"
#include "component/zcnCIOTW.h"
#include "component/zcnCIOTW_eFrete.h"

#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"

#include <libxml/parser.h>

using namespace Qt::StringLiterals;

namespace {
TDateTime Data(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0)
{
    return TDateTime::Encode(ano, mes, dia, hora, minuto, segundo);
}

void Acesso(TCIOT &c)
{
    c.Integradora->Token = u"tok-987"_s;
    c.Integradora->Integrador = u"HASH-42"_s;
}

// ---- one fixture per golden case -----------------------------------------------------------

void login(TCIOT &c)
{
    c.Integradora->Integrador = u"HASH-42"_s;
    c.Integradora->Usuario = u"joao"_s;
    c.Integradora->Senha = u"  "_s;
    c.Integradora->Token = u"tok-velho"_s; // Login sends no token
}

void login_senha(TCIOT &c)
{
    login(c);
    c.Integradora->Senha = u"s3nh@-secreta"_s;
}

void logout(TCIOT &c)
{
    Acesso(c);
    c.Integradora->Usuario = u"joao"_s;
    c.Integradora->Senha = u"s3nh@-secreta"_s;
}

void proprietario(TCIOT &c)
{
    Acesso(c);
    TGravarProprietario &p = *c.GravarProprietario;
    p.CNPJ = u"11222333000181"_s;
    p.RazaoSocial = u"Transportes Ltda"_s;
    p.RNTRC = u"12345678"_s;
    p.TipoPessoa = tpJuridica;
    p.RNTRCAtivo = true;
    p.Endereco->Rua = u"Rua A"_s; // no municipality: no address
    p.Telefones->Celular->DDD = 41;
}

void veiculo(TCIOT &c)
{
    Acesso(c);
    TGravarVeiculo &v = *c.GravarVeiculo;
    v.Placa = u"ABC1D23"_s;
    v.RNTRC = u"12345678"_s;
    v.NumeroDeEixos = 3;
    v.TipoRodado = TpTipoRodado::trTruck;
}

void motorista(TCIOT &c)
{
    Acesso(c);
    TGravarMotorista &m = *c.GravarMotorista;
    m.CPF = u"12345678909"_s;
    m.Nome = u"Jose"_s;
    m.CNH = u"123"_s;
    m.Endereco->Bairro = u"Centro"_s;
    m.Endereco->CEP = u"80000000"_s;
    m.Endereco->CodigoMunicipio = 4106902;
    m.Telefones->Celular->DDD = 41;
    m.Telefones->Celular->Numero = 9876543;
}

// The parts every trip kind shares; the kind decides which are written.
void Operacao(TCIOT &c, TpTipoViagem tipo)
{
    Acesso(c);
    TAdicionarOperacao &a = *c.AdicionarOperacao;
    a.TipoViagem = tipo;
    a.TipoPagamento = eFRETE;
    a.MatrizCNPJ = u"11222333000181"_s;
    a.DataInicioViagem = Data(2025, 3, 5, 14, 7, 9);
    a.CodigoNCMNaturezaCarga = 1234;
    a.PesoCarga = 1500.5;
    a.TipoEmbalagem = tePallet;
    TViagemCollectionItem &v = a.Viagens->New();
    v.DocumentoViagem = u"D"_s;
    v.CodigoMunicipioOrigem = 4106902;
    v.DistanciaPercorrida = 410;
    v.TipoPagamento = eFRETE;
    a.Contratado->CpfOuCnpj = u"12345678909"_s;
    a.Contratado->RNTRC = u"12345678"_s;
    a.Motorista->CpfOuCnpj = u"98765432100"_s;
    a.Motorista->CNH = u"12345678901"_s;
    a.Motorista->Celular->DDD = 41;
    a.Motorista->Celular->Numero = 987654321;
    a.Motorista->Telefones->Fixo->Numero = 33334444; // not written
    a.Destinatario->CpfOuCnpj = u"   "_s;            // blanks only: no group
    a.Destinatario->NomeOuRazaoSocial = u"Ninguem"_s;
    a.Consignatario->CpfOuCnpj = u"9"_s;
    a.Remetente->CpfOuCnpj = u"11222333000181"_s;
    a.Remetente->Telefones->Fixo->DDD = 41;
    a.Remetente->Telefones->Fixo->Numero = 32223333;
    a.Remetente->Telefones->Celular->DDD = 41; // no number: not written
    a.Veiculos->New().SetPlaca(u"ABC-1D23"_s);
    a.Veiculos->New().SetPlaca(u"XYZ 9876"_s);
    a.CodigoTipoCarga = tpCargaGeral;
    a.ContratantesCargaFracionada->New().CpfOuCnpj = u"11222333000181"_s;
    a.ValorFrete = 999; // not written
}

void adicionar_padrao(TCIOT &c)
{
    Operacao(c, Padrao);
    TAdicionarOperacao &a = *c.AdicionarOperacao;
    a.IdOperacaoCliente = u"OP-1"_s;
    TNotaFiscalCollectionItem &n = (*a.Viagens)[0].NotasFiscais->New();
    n.Numero = u"1"_s;
    n.Serie = u"1"_s;
    n.ValorTotal = 250;
    n.CodigoNCMNaturezaCarga = 1234;
    n.UnidadeDeMedidaDaMercadoria = umKg;
    n.QuantidadeDaMercadoriaNoEmbarque = 10;
    n.DiferencaDeFrete->MargemGanho->Tipo = tpPorcentagem;
    n.DiferencaDeFrete->MargemGanho->Valor = 2.5;

    TPagamentoCollectionItem &efrete = a.Pagamentos->New();
    efrete.IdPagamentoCliente = u"1"_s;
    efrete.DataDeLiberacao = Data(2025, 3, 10);
    efrete.Valor = 300;
    efrete.TipoPagamento = eFRETE;
    efrete.Documento = u"1"_s;
    efrete.IndicadorPagamento = u"0"_s;
    efrete.CpfCnpjCreditado = u"9"_s;
    efrete.InformacoesBancarias->InstituicaoBancaria = u"001"_s; // eFRETE: no bank data
    efrete.InformacoesBancarias->Conta = u"123"_s;
    TPagamentoCollectionItem &banco = a.Pagamentos->New();
    banco.IdPagamentoCliente = u"2"_s;
    banco.TipoPagamento = TransferenciaBancaria;
    banco.Categoria = tcpFrota;
    banco.Documento = u"2"_s;
    banco.IndicadorPagamento = u"1"_s;
    banco.CpfCnpjCreditado = u"9"_s;
    banco.NumeroParcela = 1;
    banco.CodigoPagamento = u"C"_s;
    banco.InformacoesBancarias->InstituicaoBancaria = u"001"_s;
    banco.InformacoesBancarias->Agencia = u"1234"_s;
    banco.InformacoesBancarias->Conta = u"5678-9"_s;
    banco.InformacoesBancarias->TipoConta = tcContaCorrente;

    a.ObservacoesAoTransportador->New().Mensagem = u"Carga fragil"_s;
    a.ObservacoesAoCredenciado->New().Mensagem = u"X"_s;
    a.EntregaDocumentacao = edCliente;
    a.AltoDesempenho = true;
}

void adicionar_tac_agregado(TCIOT &c)
{
    Operacao(c, TAC_Agregado);
}
void adicionar_frota(TCIOT &c)
{
    Operacao(c, Frota);
}
void adicionar_fracionado(TCIOT &c)
{
    Operacao(c, Fracionado);
}
void adicionar_indefinido(TCIOT &c)
{
    Operacao(c, Indefinido);
}

void adicionar_viagem_vazia(TCIOT &c)
{
    Acesso(c);
}

void adicionar_viagem(TCIOT &c)
{
    Acesso(c);
    TAdicionarViagem &a = *c.AdicionarViagem;
    a.CodigoIdentificacaoOperacao = u"123"_s;
    a.NaoAdicionarParcialmente = true;
    TViagemCollectionItem &v = a.Viagens->New();
    v.CodigoMunicipioOrigem = 4106902;
    v.TipoPagamento = TransferenciaBancaria;
    v.InformacoesBancarias->Conta = u"1"_s;
    TNotaFiscalCollectionItem &n = v.NotasFiscais->New();
    n.Numero = u"1"_s;
    n.ToleranciaDePerdaDeMercadoria->Tipo = tpPorcentagem; // Valor 0: no group
    TPagamentoCollectionItem &p = a.Pagamentos->New();
    p.TipoPagamento = eFRETE;
    p.InformacoesBancarias->Agencia = u"1"_s; // eFRETE: no bank data
}

void adicionar_pagamento(TCIOT &c)
{
    Acesso(c);
    TPagamentoCollectionItem &p = c.AdicionarPagamento->Pagamentos->New();
    p.IdPagamentoCliente = u"P"_s;
    p.DataDeLiberacao = Data(2025, 3, 10, 8, 30);
    p.TipoPagamento = eFRETE; // bank data written whatever the kind
    p.Categoria = tcpQuitacao;
    p.IndicadorPagamento = u"0"_s;
    p.CpfCnpjCreditado = u"9"_s;
    p.InformacoesBancarias->InstituicaoBancaria = u"1"_s;
    p.InformacoesBancarias->Agencia = u"2"_s;
    p.InformacoesBancarias->Conta = u"3"_s;
    p.InformacoesBancarias->TipoConta = tcContaPoupanca;
    p.InformacaoAdicional = u"I"_s;
}

void retificar_sem_veiculos(TCIOT &c)
{
    Acesso(c);
    TRetificarOperacao &r = *c.RetificarOperacao;
    r.CodigoIdentificacaoOperacao = u"C"_s;
    r.DataInicioViagem = Data(2025, 3, 5); // not written
    r.PesoCarga = 10;
}

void retificar(TCIOT &c)
{
    retificar_sem_veiculos(c);
    TRetificarOperacao &r = *c.RetificarOperacao;
    r.Veiculos->New().SetPlaca(u"ABC1D23"_s);
    r.Veiculos->New().SetPlaca(u"XYZ9876"_s);
    r.QuantidadeSaques = 2;
}

void cancelar(TCIOT &c)
{
    Acesso(c);
    c.CancelarOperacao->CodigoIdentificacaoOperacao = u"C"_s;
    c.CancelarOperacao->Motivo = u"  "_s;
}

void cancelar_pagamento(TCIOT &c)
{
    Acesso(c);
    c.CancelarPagamento->CodigoIdentificacaoOperacao = u"C"_s;
    c.CancelarPagamento->IdPagamentoCliente = u"PG-1"_s;
    c.CancelarPagamento->Motivo = u"Erro"_s;
}

void encerrar(TCIOT &c)
{
    Acesso(c);
    TEncerrarOperacao &e = *c.EncerrarOperacao;
    e.ValorSaques = 5; // not written
    TPagamentoCollectionItem &p = e.Pagamentos->New();
    p.DataDeLiberacao = Data(2025, 3, 10);
    p.TipoPagamento = eFRETE;
    p.Categoria = tcpFrota; // not written in this use
    p.Documento = u"D"_s;   // not written in this use
    p.InformacoesBancarias->InstituicaoBancaria = u"1"_s;
    p.InformacoesBancarias->Conta = u"3"_s;
    p.InformacoesBancarias->TipoConta = tcContaCorrente;
    p.InformacaoAdicional = u"I"_s;
}

void alterar_data_liberacao(TCIOT &c)
{
    Acesso(c);
    TAlterarDataLiberacaoPagamento &a = *c.AlterarDataLiberacaoPagamento;
    a.CodigoIdentificacaoOperacao = u"C"_s;
    a.IdPagamentoCliente = u"1"_s;
    a.DataDeLiberacao = Data(2025, 4, 1, 9);
}

void registrar_quantidade_sem_notas(TCIOT &c)
{
    Acesso(c);
    c.RegistrarQuantidadeDaMercadoriaNoDesembarque->CodigoIdentificacaoOperacao = u"C"_s;
}

void registrar_quantidade(TCIOT &c)
{
    registrar_quantidade_sem_notas(c);
    TNotaFiscalCollectionItem &n = c.RegistrarQuantidadeDaMercadoriaNoDesembarque->NotasFiscais->New();
    n.Numero = u"1"_s;
    n.Serie = u"2"_s;
    n.QuantidadeDaMercadoriaNoDesembarque = 9.5;
    n.ValorTotal = 100; // not written in this use
}

void registrar_quitacao_sem_notas(TCIOT &c)
{
    Acesso(c);
    c.RegistrarPagamentoQuitacao->CodigoIdentificacaoOperacao = u"123"_s;
    c.RegistrarPagamentoQuitacao->TokenCompra = u"ABC123"_s;
}

void registrar_quitacao(TCIOT &c)
{
    registrar_quitacao_sem_notas(c);
    c.RegistrarPagamentoQuitacao->NotasFiscais->New().Numero = u"1"_s;
}

void obter_codigo(TCIOT &c)
{
    Acesso(c);
    c.ObterCodigoOperacaoTransporte->MatrizCNPJ = u"11222333000181"_s;
    c.ObterCodigoOperacaoTransporte->IdOperacaoCliente = u"OP-1"_s;
    c.ObterCodigoOperacaoTransporte->FilialCNPJ = u"11222333000262"_s; // not written
}

void obter_pdf(TCIOT &c)
{
    Acesso(c);
    c.ObterOperacaoTransportePDF->CodigoIdentificacaoOperacao = u"123"_s;
}

void consultar_tipo_carga(TCIOT &c)
{
    Acesso(c);
}

void consulta_viagem(TCIOT &c)
{
    Acesso(c);
}

struct TCasoEFrete
{
    const char *nome;
    TpOperacao operacao;
    void (*preencher)(TCIOT &);
    int ambiente = 2;
    bool identar = false;
};

const TCasoEFrete kCasos[] = {
    {"login", opLogin, login},
    {"login_senha", opLogin, login_senha},
    {"logout", opLogout, logout},
    {"logout_identado", opLogout, logout, 2, true},
    {"proprietario", opGravarProprietario, proprietario},
    {"veiculo", opGravarVeiculo, veiculo},
    {"motorista", opGravarMotorista, motorista},
    {"adicionar_padrao", opAdicionar, adicionar_padrao},
    {"adicionar_tac_agregado", opAdicionar, adicionar_tac_agregado},
    {"adicionar_frota", opAdicionar, adicionar_frota},
    {"adicionar_fracionado", opAdicionar, adicionar_fracionado},
    {"adicionar_indefinido", opAdicionar, adicionar_indefinido},
    {"adicionar_viagem", opAdicionarViagem, adicionar_viagem, 1},
    {"adicionar_viagem_vazia", opAdicionarViagem, adicionar_viagem_vazia, 2},
    {"adicionar_pagamento", opAdicionarPagamento, adicionar_pagamento},
    {"retificar", opRetificar, retificar},
    {"retificar_sem_veiculos", opRetificar, retificar_sem_veiculos},
    {"cancelar", opCancelar, cancelar},
    {"cancelar_pagamento", opCancelarPagamento, cancelar_pagamento},
    {"encerrar", opEncerrar, encerrar},
    {"alterar_data_liberacao", opAlterarDataLiberacaoPagamento, alterar_data_liberacao},
    {"registrar_quantidade", opRegistrarQtdeMercadoriaDesembarque, registrar_quantidade},
    {"registrar_quantidade_sem_notas", opRegistrarQtdeMercadoriaDesembarque, registrar_quantidade_sem_notas},
    {"registrar_quitacao", opRegistrarPagamentoQuitacao, registrar_quitacao},
    {"registrar_quitacao_sem_notas", opRegistrarPagamentoQuitacao, registrar_quitacao_sem_notas},
    {"obter_codigo", opObterCodigoIOT, obter_codigo},
    {"obter_pdf", opObterPdf, obter_pdf},
    {"consultar_tipo_carga", opConsultarTipoCarga, consultar_tipo_carga},
    {"consulta_viagem", opConsultaViagem, consulta_viagem},
};

QString PastaCaso(const char *nome)
{
    return PastaTestes() + u"/ciot/data/efrete/"_s + QString::fromLatin1(nome) + u'/';
}

// The expected body: the file without the line break an editor leaves at its end (an
// indented body ends with its own).
QString CorpoEsperado(const TCasoEFrete &caso)
{
    QString corpo = QString::fromUtf8(LeArquivo(PastaCaso(caso.nome) + u"corpo.xml"_s));
    if (!caso.identar && corpo.endsWith(u'\n'))
        corpo.chop(1);
    return corpo;
}

QStringList AlertasEsperados(const char *nome)
{
    return QString::fromUtf8(LeArquivo(PastaCaso(nome) + u"alertas.txt"_s)).split(u'\n', Qt::SkipEmptyParts);
}

void PrintTo(const TCasoEFrete &caso, std::ostream *os)
{
    *os << caso.nome;
}

class EFreteCorpo : public ::testing::TestWithParam<TCasoEFrete>
{ };
} // namespace

TEST_P(EFreteCorpo, IgualAoArquivoDeOuro)
{
    const TCasoEFrete &caso = GetParam();
    TCIOT ciot;
    ciot.Integradora->Operacao = caso.operacao;
    caso.preencher(ciot);
    TCIOTW w(&ciot);
    w.SetIntegradora(ieFrete);
    w.CIOTWClass().Ambiente = caso.ambiente;
    w.CIOTWClass().Gerador().Opcoes.IdentarXML = caso.identar;
    const bool ok = w.GerarXml();
    const TGerador &g = w.CIOTWClass().Gerador();
    QString corpo = g.ArquivoFormatoXML;
    if (caso.identar) {
        EXPECT_EQ(corpo.count(u"\r\n"_s), corpo.count(u'\n'));
        corpo.replace(u"\r\n"_s, u"\n"_s);
    }
    EXPECT_EQ(corpo, CorpoEsperado(caso));
    EXPECT_EQ(g.ListaDeAlertas, AlertasEsperados(caso.nome));
    EXPECT_EQ(ok, g.ListaDeAlertas.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Casos, EFreteCorpo, ::testing::ValuesIn(kCasos),
                         [](const auto &info) { return std::string(info.param.nome); });

namespace {
// One field rule seen through a request that writes the field.
struct TCasoCampo
{
    const char *nome;
    TpOperacao operacao;
    std::function<void(TCIOT &)> preencher;
    QString presente;     // in the body
    QString ausente = {}; // not in the body
    QString alerta = {};  // one of the alert lines
    int ok = -1;          // GerarXml's result: 0, 1, or -1 not checked
    bool retirarEspacos = true;
    bool retirarAcentos = true;
};

struct TGerado
{
    QString corpo;
    QStringList alertas;
    bool ok = false;
};

TGerado Gerar(TpOperacao operacao, const std::function<void(TCIOT &)> &preencher, bool retirarEspacos = true,
              bool retirarAcentos = true)
{
    TCIOT ciot;
    ciot.Integradora->Operacao = operacao;
    preencher(ciot);
    TCIOTW w(&ciot);
    w.SetIntegradora(ieFrete);
    w.CIOTWClass().Gerador().Opcoes.RetirarEspacos = retirarEspacos;
    w.CIOTWClass().Gerador().Opcoes.RetirarAcentos = retirarAcentos;
    TGerado g;
    g.ok = w.GerarXml();
    g.corpo = w.CIOTWClass().Gerador().ArquivoFormatoXML;
    g.alertas = w.CIOTWClass().Gerador().ListaDeAlertas;
    return g;
}

std::function<void(TCIOT &)> Motivo(const QString &motivo)
{
    return [motivo](TCIOT &c) {
        c.CancelarOperacao->CodigoIdentificacaoOperacao = u"C"_s;
        c.CancelarOperacao->Motivo = motivo;
    };
}

const QString kCancelar = u"<pef:CancelarOperacaoTransporte><obj:CancelarOperacaoTransporteRequest>"_s;

void PrintTo(const TCasoCampo &caso, std::ostream *os)
{
    *os << caso.nome;
}

class EFreteCampo : public ::testing::TestWithParam<TCasoCampo>
{ };
} // namespace

TEST_P(EFreteCampo, Regra)
{
    const TCasoCampo &caso = GetParam();
    const TGerado g = Gerar(caso.operacao, caso.preencher, caso.retirarEspacos, caso.retirarAcentos);
    EXPECT_TRUE(g.corpo.contains(caso.presente)) << g.corpo.toStdString();
    if (!caso.ausente.isEmpty()) {
        EXPECT_FALSE(g.corpo.contains(caso.ausente)) << g.corpo.toStdString();
    }
    if (!caso.alerta.isEmpty()) {
        EXPECT_TRUE(g.alertas.contains(caso.alerta)) << g.alertas.join(u'\n').toStdString();
    }
    if (caso.ok >= 0) {
        EXPECT_EQ(g.ok, caso.ok == 1) << g.alertas.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Regras, EFreteCampo,
    ::testing::Values(
        TCasoCampo{"texto_obrigatorio_vazio", opEncerrar, [](TCIOT &) {}, u"<obj:CodigoIdentificacaoOperacao/>"_s,
                   u"</obj:CodigoIdentificacaoOperacao>"_s,
                   u"TAG:<pef:EncerrarOperacaoTransporte><obj:EncerrarOperacaoTransporteRequest> "
                   "ID:QP02/obj:CodigoIdentificacaoOperacao() - Nenhum valor informado."_s,
                   0},
        TCasoCampo{"inteiro_minimo_7_com_5", opGravarMotorista,
                   [](TCIOT &c) { c.GravarMotorista->Endereco->CodigoMunicipio = 5; },
                   u"<obj1:CodigoMunicipio>0000005</obj1:CodigoMunicipio>"_s},
        TCasoCampo{"inteiro_minimo_8_com_5", opGravarProprietario,
                   [](TCIOT &c) { c.GravarProprietario->Telefones->Fax->Numero = 5; },
                   u"<obj1:Fax><obj1:DDD>0</obj1:DDD><obj1:Numero>00000005</obj1:Numero></obj1:Fax>"_s},
        TCasoCampo{"inteiro_obrigatorio_zero", opRetificar, [](TCIOT &) {},
                   u"<obj:QuantidadeSaques>0</obj:QuantidadeSaques>"_s},
        TCasoCampo{"inteiro_opcional_zero", opEncerrar, [](TCIOT &) {}, u"<obj:CodigoIdentificacaoOperacao/>"_s,
                   u"QuantidadeSaques"_s},
        TCasoCampo{"decimal_1234_5", opEncerrar, [](TCIOT &c) { c.EncerrarOperacao->PesoCarga = 1234.5; },
                   u"<obj:PesoCarga>1234.50</obj:PesoCarga>"_s},
        TCasoCampo{"decimal_opcional_zero", opEncerrar, [](TCIOT &) {}, u"<obj:CodigoIdentificacaoOperacao/>"_s,
                   u"PesoCarga"_s},
        TCasoCampo{"decimal_obrigatorio_zero", opAdicionar, [](TCIOT &) {},
                   u"<adic:ValorSaques>0.00</adic:ValorSaques>"_s},
        TCasoCampo{"decimal_negativo", opEncerrar, [](TCIOT &c) { c.EncerrarOperacao->PesoCarga = -2; },
                   u"<obj:PesoCarga>-2.00</obj:PesoCarga>"_s},
        TCasoCampo{"data_hora", opAlterarDataLiberacaoPagamento,
                   [](TCIOT &c) { c.AlterarDataLiberacaoPagamento->DataDeLiberacao = Data(2025, 3, 5, 14, 7, 9); },
                   u"<obj:DataLiberacao>2025-03-05T14:07:09</obj:DataLiberacao>"_s},
        TCasoCampo{"data_hora_zero_obrigatoria", opGravarMotorista, [](TCIOT &) {}, u"<obj:DataNascimento/>"_s},
        TCasoCampo{"data_hora_zero_opcional", opAlterarDataLiberacaoPagamento, [](TCIOT &) {},
                   u"<obj1:Versao>1</obj1:Versao></obj:EditarPagamentoRequest>"_s, u"<obj:DataLiberacao"_s},
        TCasoCampo{"e_comercial_e_menor", opCancelar, Motivo(u"A & B < C"_s),
                   u"<obj:Motivo>A &amp; B &lt; C</obj:Motivo>"_s},
        TCasoCampo{"aspas_apostrofo_maior", opCancelar, Motivo(u"\"'>"_s),
                   u"<obj:Motivo>&quot;&#39;&gt;</obj:Motivo>"_s},
        TCasoCampo{"dois_brancos_reduzidos", opCancelar, Motivo(u"A  B"_s), u"<obj:Motivo>A B</obj:Motivo>"_s},
        TCasoCampo{"dois_brancos_mantidos",
                   opCancelar,
                   Motivo(u"A  B"_s),
                   u"<obj:Motivo>A  B</obj:Motivo>"_s,
                   {},
                   {},
                   -1,
                   false},
        TCasoCampo{"quebras_de_linha_somem", opCancelar, Motivo(u"A\r\nB\rC\nD"_s), u"<obj:Motivo>ABCD</obj:Motivo>"_s},
        TCasoCampo{"fora_do_1252", opCancelar, Motivo(u"€ ✓"_s), u"<obj:Motivo>€ ?</obj:Motivo>"_s},
        TCasoCampo{"texto_1_1_com_tres_letras",
                   opCancelar,
                   Motivo(u"ABC"_s),
                   u"<obj:Motivo>ABC</obj:Motivo>"_s,
                   {},
                   u"TAG:"_s + kCancelar + u" ID:KP02/obj:Motivo() - Tamanho maior que o máximo permitido [ABC]."_s,
                   0},
        TCasoCampo{"texto_1_1_com_uma_letra", opCancelar, Motivo(u"A"_s), u"<obj:Motivo>A</obj:Motivo>"_s, {}, {}, 1},
        TCasoCampo{"flag_falsa", opAdicionarViagem, [](TCIOT &) {},
                   u"<obj:NaoAdicionarParcialmente>false</obj:NaoAdicionarParcialmente>"_s},
        TCasoCampo{"flag_verdadeira", opAdicionarViagem,
                   [](TCIOT &c) { c.AdicionarViagem->NaoAdicionarParcialmente = true; },
                   u"<obj:NaoAdicionarParcialmente>true</obj:NaoAdicionarParcialmente>"_s},
        TCasoCampo{"acentos_retirados", opCancelar, Motivo(u"Olá, São Paulo – 50%"_s),
                   u"<obj:Motivo>Ola, Sao Paulo – 50%</obj:Motivo>"_s},
        TCasoCampo{"acentos_mantidos",
                   opCancelar,
                   Motivo(u"Olá, São Paulo – 50%"_s),
                   u"<obj:Motivo>Olá, São Paulo – 50%</obj:Motivo>"_s,
                   {},
                   {},
                   -1,
                   true,
                   false}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TCIOTW_eFrete, OperacaoSemRequisicaoNaoEscreveNada)
{
    for (const TpOperacao op : {opIncluirRota, opConsultaViagem, opConsultarCIOTGerado}) {
        TCIOT ciot;
        ciot.Integradora->Operacao = op;
        TCIOTW w(&ciot);
        w.SetIntegradora(ieFrete);
        TGerador &g = w.CIOTWClass().Gerador();
        g.ArquivoFormatoXML = u"<velho/>"_s;
        g.ListaDeAlertas << u"alerta velho"_s;
        EXPECT_TRUE(w.GerarXml()) << TpOperacaoToStr(op).toStdString();
        EXPECT_TRUE(g.ArquivoFormatoXML.isEmpty());
        EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
    }
}

TEST(TCIOTW_eFrete, VersaoDoUltimoCabecalhoEUmEscritorParaVariasRequisicoes)
{
    TCIOT ciot;
    TCIOTW w(&ciot);
    w.SetIntegradora(ieFrete);
    auto &efrete = dynamic_cast<TCIOTW_eFrete &>(w.CIOTWClass());
    EXPECT_EQ(efrete.ObterNomeArquivo(), QString());
    struct Caso
    {
        TpOperacao op;
        int ambiente, versao;
    } casos[] = {{opAdicionarViagem, 1, 4},
                 {opAdicionarViagem, 2, 3},
                 {opGravarProprietario, 2, 4},
                 {opAdicionar, 2, 8},
                 {opCancelarPagamento, 2, 2}};
    for (const Caso &c : casos) {
        ciot.Integradora->Operacao = c.op;
        efrete.Ambiente = c.ambiente;
        w.GerarXml();
        EXPECT_EQ(efrete.Versao(), c.versao) << TpOperacaoToStr(c.op).toStdString();
        EXPECT_TRUE(efrete.Gerador().ArquivoFormatoXML.contains(u"Versao>%1</"_s.arg(c.versao)));
        EXPECT_TRUE(efrete.Gerador().TagNivel().isEmpty());
    }
}

TEST(TCIOTW_eFrete, SegredosNaoVaoParaOsAlertas)
{
    const TGerado g = Gerar(opLogin, [](TCIOT &c) {
        c.Integradora->Integrador = u"HASH-42"_s;
        c.Integradora->Senha = u"s3nh@-secreta"_s;
    });
    EXPECT_TRUE(g.corpo.contains(u"<obj:Senha>s3nh@-secreta</obj:Senha>"_s));
    EXPECT_EQ(g.alertas.size(), 2);
    for (const QString &a : g.alertas)
        EXPECT_FALSE(a.contains(u"s3nh@"_s) || a.contains(u"HASH-42"_s)) << a.toStdString();
}

namespace {
// Well-formed XML in which every prefix is declared where it is used.
bool NamespacesBemFormados(const QString &xml)
{
    struct CtxtFree
    {
        void operator()(xmlParserCtxt *c) const { xmlFreeParserCtxt(c); }
    };
    struct DocFree
    {
        void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
    };
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    const QByteArray bytes = xml.toUtf8();
    std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr,
                                                           "UTF-8",
                                                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    return doc && ctxt->wellFormed && ctxt->nsWellFormed;
}

// The envelope the transport builds around the body of the case, caught before it is sent.
QString EnvelopeDoCaso(const TCasoEFrete &caso)
{
    auto comp = TREZaVOv::Novo<TRORuVUVO>();
    TConfiguracoesCIOT &c = comp->Configuracoes();
    c.Geral().Integradora = ieFrete;
    c.Geral().IdentarXML = caso.identar;
    c.WebServices().Ambiente = caso.ambiente == 1 ? taProducao : taHomologacao;
    c.Arquivos().SetIniServicos(EscreverIniServicosCIOT(PastaBaseTeste(), u"https://127.0.0.1:9"_s, {}));
    c.Arquivos().Salvar = false;
    c.Geral().Salvar = false;
    c.WebServices().Salvar = false;
    QString envelope;
    comp->OnTransmit = [&](const QString &dados, const QString &, const QString &, const QString &, QString &resposta,
                           int &status, int &) {
        envelope = dados;
        resposta = u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                   "<XResponse><XResult><Versao>1</Versao><Sucesso>true</Sucesso></XResult></XResponse>"
                   "</soap:Body></soap:Envelope>"_s;
        status = 200;
    };
    comp->OnGerarLog = [](const QString &, bool &tratado) { tratado = true; };
    TContrato &contrato = comp->Contratos().Add();
    contrato.CIOT().Integradora->Operacao = caso.operacao;
    caso.preencher(contrato.CIOT());
    comp->Enviar();
    return envelope;
}

class EFreteEnvelope : public ::testing::TestWithParam<TCasoEFrete>
{ };
} // namespace

TEST(EFreteEnvelopeVerificacao, PrefixoNaoDeclaradoFalha)
{
    EXPECT_TRUE(NamespacesBemFormados(u"<a:X xmlns:a=\"urn:a\"><a:Y/></a:X>"_s));
    EXPECT_FALSE(NamespacesBemFormados(u"<a:X xmlns:a=\"urn:a\"><b:Y/></a:X>"_s));
    EXPECT_FALSE(NamespacesBemFormados(u"<a:X xmlns:a=\"urn:a\"><a:Y></a:X>"_s));
}

// Every prefix a body uses is one its operation's envelope declares.
TEST_P(EFreteEnvelope, PrefixosDeclarados)
{
    const TCasoEFrete &caso = GetParam();
    const QString envelope = EnvelopeDoCaso(caso);
    ASSERT_FALSE(envelope.isEmpty());
    if (!caso.identar) {
        EXPECT_TRUE(envelope.contains(u"<soap:Body>"_s + CorpoEsperado(caso) + u"</soap:Body>"_s));
    }
    EXPECT_TRUE(NamespacesBemFormados(envelope)) << envelope.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos, EFreteEnvelope,
                         ::testing::ValuesIn(std::begin(kCasos), std::end(kCasos) - 1), // all but the bodiless query
                         [](const auto &info) { return std::string(info.param.nome); });
