/*
 * Supplies a table of named eFrete requests for tests to run: each row ties an operation to a
 * function that fills a TCIOT, and the row's name also selects the folder its expected files are
 * read from. Many fillers build on others, credentials first, then a base case, then the extras,
 * so a change in a shared one reaches several expected bodies. Fillers only set or add and clear
 * nothing, so each case needs a fresh TCIOT. Some values are there to be left out of the body, as
 * the notes beside them say.
 */
#pragma once

// The eFrete request cases: one function per case that fills the model, and where the
// expected body and alert lines of the case are (tests/ciot/data/efrete/<case>/).

#include "component/zcnCIOT.h"

#include "TestSupport.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <stdexcept>

namespace CasosEFrete {
using namespace Qt::StringLiterals;

// The time parts default to zero: Data(2025, 3, 10) is midnight and Data(2025, 4, 1, 9) is
// 09:00:00.
inline TDateTime Data(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0)
{
    return TDateTime::Encode(ano, mes, dia, hora, minuto, segundo);
}

// Starting point of the cases other than login and login_senha, which set their own Integradora
// fields. A new value here touches the expected files of all those cases.
inline void Acesso(TCIOT &c)
{
    c.Integradora->Token = u"tok-987"_s;
    c.Integradora->Integrador = u"HASH-42"_s;
}

// ---- one fixture per golden case -----------------------------------------------------------

inline void login(TCIOT &c)
{
    c.Integradora->Integrador = u"HASH-42"_s;
    c.Integradora->Usuario = u"joao"_s;
    // Blanks only; login_senha puts real text in its place, so the pair covers a blank and a
    // filled password.
    c.Integradora->Senha = u"  "_s;
    c.Integradora->Token = u"tok-velho"_s; // Login sends no token
}

inline void login_senha(TCIOT &c)
{
    // Must run before the password is set, because login would write the blanks back over it.
    login(c);
    c.Integradora->Senha = u"s3nh@-secreta"_s;
}

// Used by two rows, logout and logout_identado, which differ only in the identar flag, so the same
// model is checked in both layouts.
inline void logout(TCIOT &c)
{
    Acesso(c);
    c.Integradora->Usuario = u"joao"_s;
    c.Integradora->Senha = u"s3nh@-secreta"_s;
}

inline void proprietario(TCIOT &c)
{
    Acesso(c);
    TGravarProprietario &p = *c.GravarProprietario;
    p.CNPJ = u"11222333000181"_s;
    p.RazaoSocial = u"Transportes Ltda"_s;
    p.RNTRC = u"12345678"_s;
    p.TipoPessoa = tpJuridica;
    p.RNTRCAtivo = true;
    p.Endereco->Rua = u"Rua A"_s; // no municipality: no address
    // An area code without a number, while proprietario_contatos fills both for the same phone.
    p.Telefones->Celular->DDD = 41;
}

inline void veiculo(TCIOT &c)
{
    Acesso(c);
    TGravarVeiculo &v = *c.GravarVeiculo;
    v.Placa = u"ABC1D23"_s;
    v.RNTRC = u"12345678"_s;
    v.NumeroDeEixos = 3;
    v.TipoRodado = TpTipoRodado::trTruck;
}

inline void motorista(TCIOT &c)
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
inline void Operacao(TCIOT &c, TpTipoViagem tipo)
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
    // adicionar_padrao and adicionar_partes fetch this trip again as (*a.Viagens)[0], so it has to
    // stay the first one added.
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
    // One plate has a hyphen and the other a space, unlike the bare plates in retificar, so the
    // operation cases also cover punctuation given to SetPlaca.
    a.Veiculos->New().SetPlaca(u"ABC-1D23"_s);
    a.Veiculos->New().SetPlaca(u"XYZ 9876"_s);
    a.CodigoTipoCarga = tpCargaGeral;
    a.ContratantesCargaFracionada->New().CpfOuCnpj = u"11222333000181"_s;
    a.ValorFrete = 999; // not written
}

// Adds an invoice, two payments and the notes to the base operation. Both payments carry bank data
// but differ in kind, eFRETE and bank transfer, which puts the two outcomes of the bank data rule
// in a single body.
inline void adicionar_padrao(TCIOT &c)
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
    // Both type and value are set here; the tolerance in adicionar_viagem has a type but value 0
    // and gets no group.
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
    // DataDeLiberacao and Valor stay unset on this payment, while Categoria, NumeroParcela and
    // CodigoPagamento, absent from the first, are filled.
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

// Starts from the same Padrao operation as adicionar_padrao but fills other optional parts: trip
// values, invoice issuer and date, Pix fields of the payment, and the parties with their addresses
// and phones.
inline void adicionar_partes(TCIOT &c)
{
    Operacao(c, Padrao);
    TAdicionarOperacao &a = *c.AdicionarOperacao;
    TViagemCollectionItem &v = (*a.Viagens)[0];
    // A negative fraction, so the case covers both the sign and the decimals of a coordinate.
    v.LatitudeOrigem = -25.5;
    v.Valores->TotalOperacao = 100;
    v.Valores->JustificativaOutrosCreditos = u"J"_s;
    v.InformacoesBancarias->Conta = u"1"_s; // not written in this use
    TNotaFiscalCollectionItem &n = v.NotasFiscais->New();
    n.Numero = u"1"_s;
    n.Serie = u"1"_s;
    n.CnpjEmissor = u"11222333000181"_s;
    n.Data = Data(2025, 3, 5);
    n.DescricaoDaMercadoria = u"M"_s;
    n.ValorDoFretePorUnidadeDeMercadoria = 1.25;
    TPagamentoCollectionItem &p = a.Pagamentos->New();
    p.IdPagamentoCliente = u"1"_s;
    p.DataDeLiberacao = Data(2025, 3, 10);
    p.Valor = 1;
    p.TipoPagamento = eFRETE;
    p.Categoria = tcpFrota;
    p.Documento = u"1"_s;
    p.IndicadorPagamento = u"0"_s;
    p.CpfCnpjCreditado = u"9"_s;
    p.NumeroParcela = 2;
    p.InformacaoAdicional = u"I"_s;
    p.TipoChavePix = u"T"_s;
    p.ValorChavePix = u"chave"_s;
    p.IdentificadorPix = u"id"_s;
    p.CnpjFilialAbastecimento = u"F"_s;

    // Operacao left this party's document as blanks, which drops its group. The document set here
    // replaces them, so the recipient takes part in this case, under a new name.
    TPessoa &d = *a.Destinatario;
    d.NomeOuRazaoSocial = u"N"_s;
    d.CpfOuCnpj = u"11222333000181"_s;
    d.Endereco->Bairro = u"B"_s;
    d.Endereco->CEP = u"80000000"_s;
    d.Endereco->CodigoMunicipio = 4106902;
    d.EMail = u"e"_s;
    d.Telefones->Celular->DDD = 41;
    d.Telefones->Celular->Numero = 987654321;
    d.ResponsavelPeloPagamento = true;
    d.RNTRC = u"X"_s; // only the contracting party's is written
    TPessoa &ct = *a.Contratante;
    ct.CpfOuCnpj = u"11222333000181"_s;
    // Hyphenated here, while the recipient above has the same postal code as plain digits.
    ct.Endereco->CEP = u"80000-000"_s;
    ct.Endereco->CodigoMunicipio = 4106902;
    ct.Telefones->Fixo->Numero = 32223333;
    ct.RNTRC = u"R"_s;
    // These documents are merely non-blank text, not valid numbers. Only the cargo owner also gets
    // an address, made of a municipality code alone.
    a.Subcontratante->CpfOuCnpj = u"1"_s;
    a.TomadorServico->CpfOuCnpj = u"2"_s;
    a.ProprietarioCarga->CpfOuCnpj = u"3"_s;
    a.ProprietarioCarga->Endereco->CodigoMunicipio = 5;
}

// This case and the next three, down to adicionar_indefinido, pass a different trip kind to the
// same filler and change nothing else, so a difference between their expected bodies comes from
// the kind alone.
inline void adicionar_tac_agregado(TCIOT &c)
{
    Operacao(c, TAC_Agregado);
}
inline void adicionar_frota(TCIOT &c)
{
    Operacao(c, Frota);
}
inline void adicionar_fracionado(TCIOT &c)
{
    Operacao(c, Fracionado);
}
inline void adicionar_indefinido(TCIOT &c)
{
    Operacao(c, Indefinido);
}

// Leaves AdicionarViagem untouched, with no operation code, trip or payment, as the empty
// counterpart of adicionar_viagem.
inline void adicionar_viagem_vazia(TCIOT &c)
{
    Acesso(c);
}

inline void adicionar_viagem(TCIOT &c)
{
    Acesso(c);
    TAdicionarViagem &a = *c.AdicionarViagem;
    a.CodigoIdentificacaoOperacao = u"123"_s;
    a.NaoAdicionarParcialmente = true;
    TViagemCollectionItem &v = a.Viagens->New();
    v.CodigoMunicipioOrigem = 4106902;
    // The trip is a bank transfer with an account, while the payment further down is eFRETE, so
    // both kinds meet in one request.
    v.TipoPagamento = TransferenciaBancaria;
    v.InformacoesBancarias->Conta = u"1"_s;
    TNotaFiscalCollectionItem &n = v.NotasFiscais->New();
    n.Numero = u"1"_s;
    n.ToleranciaDePerdaDeMercadoria->Tipo = tpPorcentagem; // Valor 0: no group
    TPagamentoCollectionItem &p = a.Pagamentos->New();
    p.TipoPagamento = eFRETE;
    p.InformacoesBancarias->Agencia = u"1"_s; // eFRETE: no bank data
}

// Has the same eFRETE kind as the payment in adicionar_viagem, yet here the bank data is written:
// the rule depends on the operation as well as on the payment kind.
inline void adicionar_pagamento(TCIOT &c)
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

// Also the base of retificar, so an edit here changes two expected bodies. The vehicle list stays
// empty and QuantidadeSaques unset.
inline void retificar_sem_veiculos(TCIOT &c)
{
    Acesso(c);
    TRetificarOperacao &r = *c.RetificarOperacao;
    r.CodigoIdentificacaoOperacao = u"C"_s;
    r.DataInicioViagem = Data(2025, 3, 5); // not written
    r.PesoCarga = 10;
}

inline void retificar(TCIOT &c)
{
    retificar_sem_veiculos(c);
    // Refers to the object the call above has just filled, so these lines extend it: code and
    // weight are kept, and two vehicles and the withdrawals are added.
    TRetificarOperacao &r = *c.RetificarOperacao;
    r.Veiculos->New().SetPlaca(u"ABC1D23"_s);
    r.Veiculos->New().SetPlaca(u"XYZ9876"_s);
    r.QuantidadeSaques = 2;
}

inline void cancelar(TCIOT &c)
{
    Acesso(c);
    c.CancelarOperacao->CodigoIdentificacaoOperacao = u"C"_s;
    // A reason made of blanks only, against the real text in cancelar_pagamento.
    c.CancelarOperacao->Motivo = u"  "_s;
}

inline void cancelar_pagamento(TCIOT &c)
{
    Acesso(c);
    c.CancelarPagamento->CodigoIdentificacaoOperacao = u"C"_s;
    c.CancelarPagamento->IdPagamentoCliente = u"PG-1"_s;
    c.CancelarPagamento->Motivo = u"Erro"_s;
}

// Closes an operation with a payment but no operation code and no trip; encerrar_viagem has the
// code and a trip but no payment.
inline void encerrar(TCIOT &c)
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

inline void alterar_data_liberacao(TCIOT &c)
{
    Acesso(c);
    TAlterarDataLiberacaoPagamento &a = *c.AlterarDataLiberacaoPagamento;
    a.CodigoIdentificacaoOperacao = u"C"_s;
    a.IdPagamentoCliente = u"1"_s;
    a.DataDeLiberacao = Data(2025, 4, 1, 9);
}

// Sets the operation code and leaves the invoice list empty. registrar_quantidade calls this and
// adds one invoice, so the two cases differ only by that invoice.
inline void registrar_quantidade_sem_notas(TCIOT &c)
{
    Acesso(c);
    c.RegistrarQuantidadeDaMercadoriaNoDesembarque->CodigoIdentificacaoOperacao = u"C"_s;
}

inline void registrar_quantidade(TCIOT &c)
{
    registrar_quantidade_sem_notas(c);
    TNotaFiscalCollectionItem &n = c.RegistrarQuantidadeDaMercadoriaNoDesembarque->NotasFiscais->New();
    n.Numero = u"1"_s;
    n.Serie = u"2"_s;
    n.QuantidadeDaMercadoriaNoDesembarque = 9.5;
    n.ValorTotal = 100; // not written in this use
}

// Paired in the same way: registrar_quitacao adds a single invoice, holding just a number, to what
// is set here.
inline void registrar_quitacao_sem_notas(TCIOT &c)
{
    Acesso(c);
    c.RegistrarPagamentoQuitacao->CodigoIdentificacaoOperacao = u"123"_s;
    c.RegistrarPagamentoQuitacao->TokenCompra = u"ABC123"_s;
}

inline void registrar_quitacao(TCIOT &c)
{
    registrar_quitacao_sem_notas(c);
    c.RegistrarPagamentoQuitacao->NotasFiscais->New().Numero = u"1"_s;
}

inline void obter_codigo(TCIOT &c)
{
    Acesso(c);
    c.ObterCodigoOperacaoTransporte->MatrizCNPJ = u"11222333000181"_s;
    c.ObterCodigoOperacaoTransporte->IdOperacaoCliente = u"OP-1"_s;
    c.ObterCodigoOperacaoTransporte->FilialCNPJ = u"11222333000262"_s; // not written
}

inline void obter_pdf(TCIOT &c)
{
    Acesso(c);
    c.ObterOperacaoTransportePDF->CodigoIdentificacaoOperacao = u"123"_s;
}

// This case and consulta_viagem fill nothing beyond the access fields, so only the operation in
// their table rows tells the two requests apart.
inline void consultar_tipo_carga(TCIOT &c)
{
    Acesso(c);
}

inline void consulta_viagem(TCIOT &c)
{
    Acesso(c);
}

inline void veiculo_renavam(TCIOT &c)
{
    // Keeps the plate, axles and wheel type of the simpler case, so a change in veiculo also
    // alters this one's expected body.
    veiculo(c);
    TGravarVeiculo &v = *c.GravarVeiculo;
    v.Renavam = u"12345678901"_s;
    v.CodigoMunicipio = 4106902;
    v.AnoFabricacao = 2020;
    v.AnoModelo = 2021;
    v.TipoCarroceria = TpTipoCarroceria::tcSider;
}

// Starts from Acesso and not from proprietario, so RazaoSocial, TipoPessoa and RNTRCAtivo keep the
// model's defaults. The municipality code set here is what proprietario lacks, and without it no
// address is written.
inline void proprietario_contatos(TCIOT &c)
{
    Acesso(c);
    TGravarProprietario &p = *c.GravarProprietario;
    p.CNPJ = u"1"_s;
    p.RNTRC = u"2"_s;
    TEndereco &e = *p.Endereco;
    e.Bairro = u"B"_s;
    e.Rua = u"R"_s;
    e.Numero = u"9"_s;
    e.Complemento = u"C"_s;
    e.CEP = u"80000000"_s;
    e.CodigoMunicipio = 4106902;
    e.xMunicipio = u"Curitiba"_s; // not written
    p.Telefones->Celular->DDD = 41;
    p.Telefones->Celular->Numero = 987654321;
    p.Telefones->Fixo->DDD = 41;
    p.Telefones->Fixo->Numero = 32223333;
    // A number without an area code, the reverse of the mobile phone in proprietario.
    p.Telefones->Fax->Numero = 5;
}

inline void encerrar_viagem(TCIOT &c)
{
    Acesso(c);
    TEncerrarOperacao &e = *c.EncerrarOperacao;
    e.CodigoIdentificacaoOperacao = u"C"_s;
    e.PesoCarga = 12.5;
    e.QuantidadeSaques = 1;
    e.Impostos->INSS = 10;
    TViagemCollectionItem &v = e.Viagens->New();
    v.DocumentoViagem = u"D"_s;
    v.CodigoMunicipioOrigem = 4106902;
    v.CodigoMunicipioDestino = 4106902;
    v.LatitudeOrigem = 1.5; // not written in this use
    v.Valores->TotalOperacao = 100;
    v.TipoPagamento = eFRETE; // bank data written whatever the kind
    v.InformacoesBancarias->Conta = u"1"_s;
    TNotaFiscalCollectionItem &n = v.NotasFiscais->New();
    n.Numero = u"1"_s;
    n.Data = Data(2025, 3, 5);
    n.UnidadeDeMedidaDaMercadoria = umTonelada;
    n.TipoDeCalculo = QuebraIntegral;
    n.ToleranciaDePerdaDeMercadoria->Tipo = tpValorAbsoluto;
    n.ToleranciaDePerdaDeMercadoria->Valor = 0.5;
}

// Rows are filled by position and may stop after the function. Setting identar means giving
// ambiente too, as logout_identado does with "2, true".
struct TCasoEFrete
{
    const char *nome;
    TpOperacao operacao;
    void (*preencher)(TCIOT &);
    int ambiente = 2;
    bool identar = false;
};

// Names must be unique, because Caso returns the first match. A new case needs its function above
// this table, a row here, and a folder of the same name with corpo.xml and alertas.txt. Only
// adicionar_viagem uses ambiente 1.
inline const TCasoEFrete kCasos[] = {
    {"login", opLogin, login},
    {"login_senha", opLogin, login_senha},
    {"logout", opLogout, logout},
    {"logout_identado", opLogout, logout, 2, true},
    {"proprietario", opGravarProprietario, proprietario},
    {"veiculo", opGravarVeiculo, veiculo},
    {"veiculo_renavam", opGravarVeiculo, veiculo_renavam},
    {"proprietario_contatos", opGravarProprietario, proprietario_contatos},
    {"motorista", opGravarMotorista, motorista},
    {"adicionar_padrao", opAdicionar, adicionar_padrao},
    {"adicionar_partes", opAdicionar, adicionar_partes},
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
    {"encerrar_viagem", opEncerrar, encerrar_viagem},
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

// GoogleTest finds this through the argument's namespace, so it must stay beside the type. Failure
// messages then show the case name instead of the raw bytes of the struct.
inline void PrintTo(const TCasoEFrete &caso, std::ostream *os)
{
    *os << caso.nome;
}

// Ends in a slash so callers can append a file name directly: "login" gives the tests folder plus
// "/ciot/data/efrete/login/".
inline QString PastaCaso(const char *nome)
{
    return PastaTestes() + u"/ciot/data/efrete/"_s + QString::fromLatin1(nome) + u'/';
}

// The expected body: the file without the line break an editor leaves at its end (an
// indented body ends with its own).
inline QString CorpoEsperado(const TCasoEFrete &caso)
{
    // At most one line feed is removed: a file ending in two keeps one, and a carriage return
    // before it would stay and break the comparison.
    QString corpo = QString::fromUtf8(LeArquivo(PastaCaso(caso.nome) + u"corpo.xml"_s));
    if (!caso.identar && corpo.endsWith(u'\n'))
        corpo.chop(1);
    return corpo;
}

// Skipping empty parts means that a final line break adds no alert and an empty file gives an
// empty list, which stands for no alerts expected. Blank lines between alerts are dropped as well.
inline QStringList AlertasEsperados(const char *nome)
{
    return QString::fromUtf8(LeArquivo(PastaCaso(nome) + u"alertas.txt"_s)).split(u'\n', Qt::SkipEmptyParts);
}

// Compares the text, not the pointers, so any string with the same characters finds its row. The
// reference points into kCasos and stays valid while the program runs; an unknown name throws with
// that name as the message.
inline const TCasoEFrete &Caso(const char *nome)
{
    for (const TCasoEFrete &c : kCasos)
        if (qstrcmp(c.nome, nome) == 0)
            return c;
    throw std::invalid_argument(nome);
}
} // namespace CasosEFrete
