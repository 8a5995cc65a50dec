/*
 * Turns the CIOT's current operation into the body of one eFrete SOAP request. GerarXml clears the
 * generator, picks a row with the two wrapping elements, their prefixes, the header version and a
 * body method, then writes operation element, request element, optional header and body. Body
 * methods read their own section of CIOT and write through Campo, Texto, Flag and Segredo, which
 * set the generator's shared Prefixo before each tag. Statement order is therefore element order
 * in the output. Addresses, phones, trips, invoices, payments and taxes are left to group writers
 * that several requests share.
 */
#include "zcnCIOTW_eFrete.h"
#include "zcnCIOTW_eFretePrefixos.h"

#include "RORuVUVOSegredos.h"

using namespace Qt::StringLiterals;
using namespace eFretePrefixos;

namespace {
// One operation's request as GerarXml selects it. A Versao below zero skips Cabecalho, and a null
// Corpo leaves the request with its header alone, as for opConsultarTipoCarga.
struct TLinha
{
    QString OperacaoPrefixo, Operacao, RequestPrefixo, Request, CabecalhoPrefixo;
    int Versao = -1; // no header
    void (TCIOTW_eFrete::*Corpo)() = nullptr;
};
} // namespace

TCIOTW_eFrete::TCIOTW_eFrete(TCIOTW &dono) : TCIOTWClass(dono)
{ }

QString TCIOTW_eFrete::NomeClasse() const
{
    return u"TCIOTW_eFrete"_s;
}

void TCIOTW_eFrete::Grupo(const QString &prefixo, const QString &tag, const QString &id,
                          const std::function<void()> &corpo)
{
    TGerador &g = Gerador();
    const QString antes = g.Prefixo;
    g.Prefixo = prefixo;
    g.wGrupo(tag, id);
    corpo();
    // The fields written by corpo leave their own prefix in the generator. Without setting it
    // again, the end tag would carry the last field's prefix and not match its start tag.
    g.Prefixo = prefixo;
    g.wGrupo(u'/' + tag, id);
    // Each call keeps the outer prefix in its own local, so groups can be nested to any depth.
    g.Prefixo = antes;
}

// Minimo and maximo bound the length, and ocorrencia is 1 for a required field and 0 for an
// optional one. Code that calls the generator directly after this must set Prefixo itself, while
// Campo and Grupo do so on their own.
void TCIOTW_eFrete::Campo(const QString &prefixo, TZORoTipoCampo tipo, const QString &id, const QString &tag,
                          int minimo, int maximo, int ocorrencia, const QVariant &valor, const QString &descricao)
{
    TGerador &g = Gerador();
    g.Prefixo = prefixo;
    g.wCampo(tipo, id, tag, minimo, maximo, ocorrencia, valor, descricao);
}

void TCIOTW_eFrete::Texto(const QString &prefixo, const QString &id, const QString &tag, int minimo, int maximo,
                          int ocorrencia, const QString &valor, const QString &descricao)
{
    Campo(prefixo, tcStr, id, tag, minimo, maximo, ocorrencia, valor, descricao);
}

// A false flag is sent as the text false, so it is never taken for an empty value.
void TCIOTW_eFrete::Flag(const QString &prefixo, const QString &id, const QString &tag, bool valor,
                         const QString &descricao)
{
    Texto(prefixo, id, tag, 1, 1, 1, valor ? u"true"_s : u"false"_s, descricao);
}

void TCIOTW_eFrete::Segredo(const QString &prefixo, const QString &id, const QString &tag, const QString &valor)
{
    QStringList &alertas = Gerador().ListaDeAlertas;
    // Marks where this field's alerts begin, so that the loop below changes only those and leaves
    // earlier ones alone.
    const qsizetype antes = alertas.size();
    Texto(prefixo, id, tag, 1, 1, 0, valor);
    // An empty value would reduce the search text to a bare pair of brackets, which could match
    // alerts that hold no secret.
    if (valor.isEmpty())
        return;
    // The space and brackets are part of the search text, so a short value such as 1 does not also
    // replace digits elsewhere in the message.
    for (qsizetype i = antes; i < alertas.size(); ++i)
        alertas[i].replace(u" ["_s + valor + u']', u" ["_s + kSegredoOculto + u']');
}

// Login and Logout write their fields without this method, so after them Versao() still gives the
// number of an earlier request, or 0 if there was none.
void TCIOTW_eFrete::Cabecalho(const QString &prefixo, int versao)
{
    m_versao = versao;
    const TIntegradora &i = *CIOT->Integradora;
    Segredo(prefixo, u"AP03"_s, u"Token"_s, i.Token);
    Segredo(prefixo, u"AP04"_s, u"Integrador"_s, i.Integrador);
    Campo(prefixo, tcInt, u"AP05"_s, u"Versao"_s, 1, 1, 1, versao);
}

bool TCIOTW_eFrete::GerarXml()
{
    TGerador &g = Gerador();
    // Alerts left from an earlier call would make the final test false even for a request that
    // raised none.
    g.ListaDeAlertas.clear();
    g.ArquivoFormatoXML.clear();
    g.LayoutArquivoTXT.clear();
    g.ArquivoFormatoTXT.clear();
    // An operation without a row in the switch returns with this prefix in force; the others leave
    // with the prefix of their operation element.
    g.Prefixo = u"pef:"_s;

    const QString pef = u"pef:"_s;
    TLinha l;
    switch (CIOT->Integradora->Operacao) {
    // Login and Logout have version -1 because their methods write Integrador and Versao
    // themselves, and Login sends no Token.
    case opLogin: l = {u"log:"_s, u"Login"_s, kObj, u"LoginRequest"_s, {}, -1, &TCIOTW_eFrete::Login}; break;
    case opLogout: l = {u"log:"_s, u"Logout"_s, kObj, u"LogoutRequest"_s, {}, -1, &TCIOTW_eFrete::Logout}; break;
    case opGravarProprietario:
        l = {u"prop:"_s, u"Gravar"_s, kObj, u"GravarRequest"_s, kObj1, 4, &TCIOTW_eFrete::GravarProprietario};
        break;
    case opGravarVeiculo:
        l = {u"veic:"_s, u"Gravar"_s, kObj, u"GravarRequest"_s, kObj1, 1, &TCIOTW_eFrete::GravarVeiculo};
        break;
    case opGravarMotorista:
        l = {u"mot:"_s, u"Gravar"_s, kObj, u"GravarRequest"_s, kObj1, 2, &TCIOTW_eFrete::GravarMotorista};
        break;
    case opAdicionar:
        // This row gives the request element adic: and the header kObj, whereas the other rows
        // with a header use kObj for the request and kObj1 for the header.
        l = {pef, u"AdicionarOperacaoTransporte"_s, u"adic:"_s, u"AdicionarOperacaoTransporteRequest"_s, kObj,
             8,   &TCIOTW_eFrete::AdicionarOperacao};
        break;
    case opAdicionarViagem:
        // The one row whose header version is not fixed: Ambiente 1 gives 4, and any other value
        // gives 3.
        l = {pef,
             u"AdicionarViagem"_s,
             kObj,
             u"AdicionarViagemRequest"_s,
             kObj1,
             Ambiente == 1 ? 4 : 3,
             &TCIOTW_eFrete::AdicionarViagem};
        break;
    case opAdicionarPagamento:
        l = {pef, u"AdicionarPagamento"_s,           kObj, u"AdicionarPagamentoRequest"_s, kObj1,
             3,   &TCIOTW_eFrete::AdicionarPagamento};
        break;
    case opObterCodigoIOT:
        l = {pef,
             u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s,
             kObj,
             u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoClienteRequest"_s,
             kObj1,
             1,
             &TCIOTW_eFrete::ObterCodigo};
        break;
    case opObterPdf:
        l = {pef, u"ObterOperacaoTransportePdf"_s, kObj, u"ObterOperacaoTransportePdfRequest"_s, kObj1,
             1,   &TCIOTW_eFrete::ObterPdf};
        break;
    case opRetificar:
        l = {pef, u"RetificarOperacaoTransporte"_s, kObj, u"RetificarOperacaoTransporteRequest"_s, kObj1,
             3,   &TCIOTW_eFrete::Retificar};
        break;
    case opCancelar:
        l = {pef, u"CancelarOperacaoTransporte"_s, kObj, u"CancelarOperacaoTransporteRequest"_s, kObj1,
             1,   &TCIOTW_eFrete::Cancelar};
        break;
    case opCancelarPagamento:
        l = {pef, u"CancelarPagamento"_s,           kObj, u"CancelarPagamentoRequest"_s, kObj1,
             2,   &TCIOTW_eFrete::CancelarPagamento};
        break;
    case opEncerrar:
        l = {pef, u"EncerrarOperacaoTransporte"_s, kObj, u"EncerrarOperacaoTransporteRequest"_s, kObj1,
             2,   &TCIOTW_eFrete::Encerrar};
        break;
    // This query has no fields beyond the header, hence no body method.
    case opConsultarTipoCarga:
        l = {pef, u"ConsultarTipoCarga"_s, kObj, u"ConsultarTipoCargaRequest"_s, kObj1, 1, nullptr};
        break;
    // The request element is EditarPagamentoRequest. In the other rows it is the operation's name
    // followed by Request, so it cannot be derived from Operacao.
    case opAlterarDataLiberacaoPagamento:
        l = {pef, u"AlterarDataLiberacaoPagamento"_s,  kObj, u"EditarPagamentoRequest"_s, kObj1,
             1,   &TCIOTW_eFrete::AlterarDataLiberacao};
        break;
    case opRegistrarQtdeMercadoriaDesembarque:
        l = {pef,
             u"RegistrarQuantidadeDaMercadoriaNoDesembarque"_s,
             kObj,
             u"RegistrarQuantidadeDaMercadoriaNoDesembarqueRequest"_s,
             kObj1,
             1,
             &TCIOTW_eFrete::RegistrarQuantidade};
        break;
    case opRegistrarPagamentoQuitacao:
        l = {pef, u"RegistrarPagamentoQuitacao"_s,  kObj, u"RegistrarPagamentoQuitacaoRequest"_s, kObj1,
             1,   &TCIOTW_eFrete::RegistrarQuitacao};
        break;
    default: return true; // no eFrete request: nothing written
    }

    // The lambdas capture locals by reference, which works because Grupo runs them before it
    // returns. For opCancelar the result is CancelarOperacaoTransporte around
    // CancelarOperacaoTransporteRequest, which holds the header with version 1 and then the fields
    // of Cancelar.
    Grupo(l.OperacaoPrefixo, l.Operacao, {}, [&] {
        // Only the request that adds a transport operation passes an identifier for its element;
        // the others pass an empty one.
        Grupo(l.RequestPrefixo, l.Request, l.Operacao == u"AdicionarOperacaoTransporte"_s ? u"AP01"_s : QString(), [&] {
            if (l.Versao >= 0)
                Cabecalho(l.CabecalhoPrefixo, l.Versao);
            if (l.Corpo)
                (this->*l.Corpo)();
        });
    });
    // Grupo has just put back the pef: set before the switch. The operation's own prefix is left
    // in the generator instead, for example log: after a login.
    g.Prefixo = l.OperacaoPrefixo;
    return g.ListaDeAlertas.isEmpty();
}

// ---- login and registers -----------------------------------------------------------------------

void TCIOTW_eFrete::Login()
{
    const TIntegradora &i = *CIOT->Integradora;
    Segredo(kObj, u"AP04"_s, u"Integrador"_s, i.Integrador);
    Campo(kObj, tcInt, u"AP05"_s, u"Versao"_s, 1, 1, 1, 1);
    Texto(kObj, u"AP04"_s, u"Usuario"_s, 1, 1, 0, i.Usuario);
    Segredo(kObj, u"AP04"_s, u"Senha"_s, i.Senha);
}

// The fields take kObj1 although the request element has kObj, the same split that rows with a
// header make between request and header.
void TCIOTW_eFrete::Logout()
{
    const TIntegradora &i = *CIOT->Integradora;
    Segredo(kObj1, u"AP04"_s, u"Token"_s, i.Token);
    Segredo(kObj1, u"AP04"_s, u"Integrador"_s, i.Integrador);
    Campo(kObj1, tcInt, u"AP05"_s, u"Versao"_s, 1, 1, 1, 1);
}

// The address is left out without a municipality code and the phones without a number, so the
// request may end after RNTRC. With ueRegistro both groups choose their own identifiers, so none
// are passed.
void TCIOTW_eFrete::GravarProprietario()
{
    const TGravarProprietario &p = *CIOT->GravarProprietario;
    Texto(kObj, u"AP06"_s, u"CNPJ"_s, 1, 1, 1, p.CNPJ);
    Texto(kObj, u"AP08"_s, u"RazaoSocial"_s, 1, 1, 0, p.RazaoSocial);
    Texto(kObj, u"AP09"_s, u"RNTRC"_s, 1, 1, 1, p.RNTRC);
    Endereco(*p.Endereco, ueRegistro);
    Telefones(*p.Telefones, ueRegistro);
}

void TCIOTW_eFrete::GravarVeiculo()
{
    const TGravarVeiculo &v = *CIOT->GravarVeiculo;
    // Renavam decides on the whole group: without it the request holds only its header, and this
    // method adds no alert.
    if (v.Renavam.isEmpty())
        return;
    Grupo(kObj, u"Veiculo"_s, u"AP06"_s, [&] {
        Texto(kObj, u"AP07"_s, u"Placa"_s, 1, 1, 0, v.Placa);
        Texto(kObj, u"AP08"_s, u"Renavam"_s, 1, 1, 1, v.Renavam);
        Texto(kObj, u"AP09"_s, u"Chassi"_s, 1, 1, 0, v.Chassi);
        Texto(kObj, u"AP10"_s, u"RNTRC"_s, 1, 1, 1, v.RNTRC);
        Campo(kObj, tcInt, u"AP11"_s, u"NumeroDeEixos"_s, 1, 1, 1, v.NumeroDeEixos);
        Campo(kObj, tcInt, u"AP12"_s, u"CodigoMunicipio"_s, 1, 1, 1, v.CodigoMunicipio);
        Texto(kObj, u"AP13"_s, u"Marca"_s, 1, 1, 0, v.Marca);
        Texto(kObj, u"AP14"_s, u"Modelo"_s, 1, 1, 0, v.Modelo);
        Campo(kObj, tcInt, u"AP15"_s, u"AnoFabricacao"_s, 1, 1, 1, v.AnoFabricacao);
        Campo(kObj, tcInt, u"AP16"_s, u"AnoModelo"_s, 1, 1, 1, v.AnoModelo);
        Texto(kObj, u"AP17"_s, u"Cor"_s, 1, 1, 0, v.Cor);
        Campo(kObj, tcInt, u"AP18"_s, u"Tara"_s, 1, 1, 1, v.Tara);
        Campo(kObj, tcInt, u"AP19"_s, u"CapacidadeKg"_s, 1, 1, 1, v.CapacidadeKg);
        Campo(kObj, tcInt, u"AP20"_s, u"CapacidadeM3"_s, 1, 1, 1, v.CapacidadeM3);
        Texto(kObj, u"AP21"_s, u"TipoRodado"_s, 1, 20, 1, TpTipoRodadoToStr(v.TipoRodado));
        Texto(kObj, u"AP22"_s, u"TipoCarroceria"_s, 1, 20, 1, TpTipoCarroceriaToStr(v.TipoCarroceria));
    });
}

void TCIOTW_eFrete::GravarMotorista()
{
    const TGravarMotorista &m = *CIOT->GravarMotorista;
    Texto(kObj, u"AP06"_s, u"CPF"_s, 1, 1, 1, m.CPF);
    Texto(kObj, u"AP07"_s, u"Nome"_s, 1, 1, 0, m.Nome);
    Texto(kObj, u"AP08"_s, u"CNH"_s, 1, 1, 1, m.CNH);
    Campo(kObj, tcDatHor, u"AP09"_s, u"DataNascimento"_s, 1, 1, 1, QVariant::fromValue(m.DataNascimento));
    Texto(kObj, u"AP10"_s, u"NomeDeSolteiraDaMae"_s, 1, 1, 0, m.NomeDeSolteiraDaMae);
    Endereco(*m.Endereco, ueRegistro);
    Telefones(*m.Telefones, ueRegistro);
}

// ---- operations on an issued CIOT --------------------------------------------------------------

void TCIOTW_eFrete::AdicionarViagem()
{
    // The same usage value goes to trips and payments, because it selects prefixes, identifiers
    // and the rule for bank data further down. Trips come before payments, and the flag closes the
    // request.
    const TAdicionarViagem &a = *CIOT->AdicionarViagem;
    Texto(kObj, u"KP02"_s, u"CodigoIdentificacaoOperacao"_s, 1, 1, 0, a.CodigoIdentificacaoOperacao);
    Viagens(*a.Viagens, ulAdicionarViagem);
    Pagamentos(*a.Pagamentos, ulAdicionarViagem);
    Flag(kObj, u"AP259"_s, u"NaoAdicionarParcialmente"_s, a.NaoAdicionarParcialmente);
}

void TCIOTW_eFrete::AdicionarPagamento()
{
    const TAdicionarPagamento &a = *CIOT->AdicionarPagamento;
    Texto(kObj, u"KP02"_s, u"CodigoIdentificacaoOperacao"_s, 1, 1, 0, a.CodigoIdentificacaoOperacao);
    // With this usage a payment's bank data does not depend on its payment type, unlike payments
    // sent along with a trip.
    Pagamentos(*a.Pagamentos, ulAdicionarPagamento);
}

void TCIOTW_eFrete::Retificar()
{
    const TRetificarOperacao &r = *CIOT->RetificarOperacao;
    Texto(kObj, u"WP02"_s, u"CodigoIdentificacaoOperacao"_s, 1, 1, 0, r.CodigoIdentificacaoOperacao);
    // Veiculos takes its prefix from the caller. The fields after it name kObj again, so the
    // prefix the vehicles leave behind does not reach them.
    Veiculos(u"ret:"_s, *r.Veiculos);
    Campo(kObj, tcInt, u"AP209"_s, u"QuantidadeSaques"_s, 1, 1, 1, r.QuantidadeSaques);
    Campo(kObj, tcInt, u"AP210"_s, u"QuantidadeTransferencias"_s, 1, 1, 1, r.QuantidadeTransferencias);
}

void TCIOTW_eFrete::Cancelar()
{
    const TCancelarOperacao &c = *CIOT->CancelarOperacao;
    Texto(kObj, u"KP02"_s, u"CodigoIdentificacaoOperacao"_s, 1, 1, 0, c.CodigoIdentificacaoOperacao);
    Texto(kObj, u"KP02"_s, u"Motivo"_s, 1, 1, 0, c.Motivo);
}

void TCIOTW_eFrete::CancelarPagamento()
{
    const TCancelarPagamento &c = *CIOT->CancelarPagamento;
    Texto(kObj, u"KP02"_s, u"CodigoIdentificacaoOperacao"_s, 1, 1, 0, c.CodigoIdentificacaoOperacao);
    Texto(kObj, u"AP69"_s, u"IdPagamentoCliente"_s, 1, 1, 0, c.IdPagamentoCliente, kDescIdPagamento);
    Texto(kObj, u"KP02"_s, u"Motivo"_s, 1, 1, 0, c.Motivo);
}

void TCIOTW_eFrete::Encerrar()
{
    const TEncerrarOperacao &e = *CIOT->EncerrarOperacao;
    Texto(kObj, u"QP02"_s, u"CodigoIdentificacaoOperacao"_s, 1, 1, 1, e.CodigoIdentificacaoOperacao);
    Campo(kObj, tcDe2, u"QP03"_s, u"PesoCarga"_s, 1, 1, 0, e.PesoCarga);
    // Trips, payments and taxes are each dropped when there is nothing to send: the first two on
    // an empty list, the taxes when none of the five amounts is above zero.
    Viagens(*e.Viagens, ulEncerrar);
    Pagamentos(*e.Pagamentos, ulEncerrar);
    Impostos(*e.Impostos, false);
    // Both counts are optional here, while Retificar sends them as required fields.
    Campo(kObj, tcInt, u"AP254"_s, u"QuantidadeSaques"_s, 1, 1, 0, e.QuantidadeSaques);
    Campo(kObj, tcInt, u"AP255"_s, u"QuantidadeTransferencias"_s, 1, 1, 0, e.QuantidadeTransferencias);
}

void TCIOTW_eFrete::AlterarDataLiberacao()
{
    const TAlterarDataLiberacaoPagamento &a = *CIOT->AlterarDataLiberacaoPagamento;
    Texto(kObj, u"KP02"_s, u"CodigoIdentificacaoOperacao"_s, 1, 1, 0, a.CodigoIdentificacaoOperacao);
    Texto(kObj, u"AP69"_s, u"IdPagamentoCliente"_s, 1, 1, 0, a.IdPagamentoCliente, kDescIdPagamento);
    // The tag is DataLiberacao here but DataDeLiberacao inside a payment group, so the two cannot
    // share one name.
    Campo(kObj, tcDatHor, u"KP02"_s, u"DataLiberacao"_s, 1, 1, 0, QVariant::fromValue(a.DataDeLiberacao));
    Texto(kObj, u"KP02"_s, u"Motivo"_s, 1, 1, 0, a.Motivo);
}

void TCIOTW_eFrete::RegistrarQuantidade()
{
    const TRegistrarQuantidadeDaMercadoriaNoDesembarque &r = *CIOT->RegistrarQuantidadeDaMercadoriaNoDesembarque;
    Texto(kObj, u"KP02"_s, u"CodigoIdentificacaoOperacao"_s, 1, 1, 0, r.CodigoIdentificacaoOperacao);
    // With unQuantidade an invoice carries only its number, series and landed quantity. An empty
    // list writes no NotasFiscais element.
    Notas(*r.NotasFiscais, unQuantidade);
    Gerador().Prefixo = kObj;
}

void TCIOTW_eFrete::RegistrarQuitacao()
{
    const TRegistrarPagamentoQuitacao &r = *CIOT->RegistrarPagamentoQuitacao;
    Texto(kObj, u"RPP05"_s, u"CodigoIdentificacaoOperacao"_s, 1, 30, 1, r.CodigoIdentificacaoOperacao);
    // The token may have 1 to 6 characters. A seventh gives an alert but does not stop the
    // request.
    Texto(kObj, u"RPP06"_s, u"TokenCompra"_s, 1, 6, 1, r.TokenCompra);
    Notas(*r.NotasFiscais, unQuitacao);
    Gerador().Prefixo = kObj;
}

// ---- queries -----------------------------------------------------------------------------------

void TCIOTW_eFrete::ObterCodigo()
{
    // Equal bounds mean that MatrizCNPJ must have exactly 14 characters; a CNPJ with its
    // punctuation has 18 and is over the limit.
    const TObterCodigoOperacaoTransporte &o = *CIOT->ObterCodigoOperacaoTransporte;
    Texto(kObj, {}, u"MatrizCNPJ"_s, 14, 14, 0, o.MatrizCNPJ);
    Texto(kObj, {}, u"IdOperacaoCliente"_s, 1, 30, 0, o.IdOperacaoCliente);
}

void TCIOTW_eFrete::ObterPdf()
{
    // The code and the trip document are both optional, and neither is checked against the other.
    const TObterOperacaoTransportePDF &o = *CIOT->ObterOperacaoTransportePDF;
    Texto(kObj, {}, u"CodigoIdentificacaoOperacao"_s, 1, 30, 0, o.CodigoIdentificacaoOperacao);
    Texto(kObj, {}, u"DocumentoViagem"_s, 1, 30, 0, o.DocumentoViagem);
}
