/*
 * Builds the manifest document in memory from the database rows, the issuer and the configuration.
 * MontarMDFe adds one empty document to the component and passes it by reference through a fixed
 * series of filling steps, each of which looks up its own rows and appends to its own section. The
 * order matters for the transporter type, which the identification step resets and the vehicle
 * step then sets. Small converters turn stored Portuguese texts into the library's values.
 * Assembling is not purely a read: a manifest without a numeric code gets one, which is saved at
 * once.
 */
#include "motor/qxMDFe.h"
#include "motor/qxMDFe.Linhas.h"
#include "motor/qxMDFe.Texto.h"

#include "Controller.Cidade.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeAutXml.h"
#include "Controller.MdfeAverbacao.h"
#include "Controller.MdfeCondutor.h"
#include "Controller.MdfeCondutorRel.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeCte.h"
#include "Controller.MdfeMunCarrega.h"
#include "Controller.MdfeNfe.h"
#include "Controller.MdfeReboque.h"
#include "Controller.MdfeSeguradora.h"
#include "Controller.MdfeSeguro.h"
#include "Controller.MdfeUfPercurso.h"
#include "Controller.MdfeVeiculo.h"
#include "Controller.ModeloSerie.h"
#include "Controller.Nfe.h"
#include "DTO.EmitenteDFe.h"
#include "DTO.MdfeConfiguracao.h"
#include "Exception.h"
#include "documento/ROZaZEDo.SerieEmitente.h"
#include "motor/uFuncoesDFE.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "zcnConversao.h"

#include <QList>

using namespace Qt::StringLiterals;
using qxTexto::Contem;
using qxTexto::Digitos;
using qxTexto::IgualSemCaixa;

namespace {

// This one test decides both the transporter type and whether an owner block is written, which
// keeps the two consistent for the same vehicle.
bool EhDoEmitenteQx(const TMdfeVeiculo &v)
{
    return IgualSemCaixa(v.Emitenteproprietario.trimmed(), u"Emitente"_s);
}

} // namespace

// Empty for the issuer's own vehicle, which PreencherVeiculoTracao turns into no transporter type.
// For others the document's length comes first: 11 digits give "2" even if "3" is stored. Only
// then does a stored "3" count, and whatever is left becomes "1".
QString TqxMDFe::ObterTipoTransportador(const TMdfeVeiculo &v)
{
    if (EhDoEmitenteQx(v))
        return {};
    if (Digitos(v.Cpfcnpj).size() == 11)
        return u"2"_s;
    if (v.Tipotransportador == u"3"_s)
        return u"3"_s;
    return u"1"_s;
}

namespace {

void PreencherProprietarioQx(const TMdfeVeiculo &v, Tprop &prop)
{
    prop.CNPJCPF = Digitos(v.Cpfcnpj);
    prop.RNTRC = TqxMDFe::NormalizarRNTRC(v.Rntrcproprietario);
    prop.xNome = v.Nome;
    // A registration without digits, blank or already worded as exempt, becomes "ISENTO". One with
    // digits is kept as stored, punctuation included.
    prop.IE = Digitos(v.Ie).isEmpty() ? u"ISENTO"_s : v.Ie;
    prop.UF = v.Uf;
    // A blank type leaves the field at the value it had instead of passing an empty text to the
    // converter.
    if (!v.Tipoproprietario.trimmed().isEmpty())
        prop.tpProp = ConverterTipoProprietario(v.Tipoproprietario);
}

// Turns a postal code into a number: "01310-100" gives 1310100, the leading zero being lost. Text
// without digits, or with too many for an int, fails the conversion; exigir then chooses between
// an exception and 0.
int InteiroDeDigitosQx(const QString &texto, bool exigir)
{
    bool ok = false;
    const int n = Digitos(texto).toInt(&ok);
    if (!ok) {
        if (exigir)
            throw Exception(u"\"%1\" não é um CEP válido."_s.arg(texto));
        return 0;
    }
    return n;
}

} // namespace

// Compares the whole text exactly, and anything else counts as a carrier. PreencherIde uses this
// for the configuration's text only; the manifest's own text is matched there by a fragment.
TTpEmitenteMDFe TqxMDFe::ConverterTpEmit(const QString &texto)
{
    return texto == u"Transportador de Carga Própria"_s ? TTpEmitenteMDFe::teTranspCargaPropria
                                                       : TTpEmitenteMDFe::teTransportadora;
}

// The stored text must match in case and accents, and "Aereo" is compared without an accent.
// Unmatched text, empty included, means road transport.
TModalMDFe TqxMDFe::ConverterModal(const QString &texto)
{
    if (texto == u"Aquaviário"_s)
        return TModalMDFe::moAquaviario;
    if (texto == u"Aereo"_s)
        return TModalMDFe::moAereo;
    if (texto == u"Ferroviário"_s)
        return TModalMDFe::moFerroviario;
    return TModalMDFe::moRodoviario;
}

TRspSegMDFe TqxMDFe::ConverterRespSeg(const QString &texto)
{
    return texto == u"Contratante"_s ? TRspSegMDFe::rsTomadorServico : TRspSegMDFe::rsEmitente;
}

// Looks the text up by exact comparison, so the entries must stay spelled as they are stored. A
// text outside the table, empty included, falls back to solid bulk.
TCarga TqxMDFe::ConverterTpCarga(const QString &texto)
{
    struct Item { const char16_t *texto; TCarga valor; };
    static const Item tabela[] = {
        {u"Carga Geral", TCarga::tcCargaGeral},
        {u"Granel sólido", TCarga::tcGranelSolido},
        {u"Granel líquido", TCarga::tcGranelLiquido},
        {u"Frigorificada", TCarga::tcFrigorificada},
        {u"Conteinerizada", TCarga::tcConteinerizada},
        {u"Neogranel", TCarga::tcNeogranel},
        {u"Perigosa (Carga Geral)", TCarga::tcPerigosaCargaGeral},
        {u"Perigosa (Granel Sólido)", TCarga::tcPerigosaGranelSolido},
        {u"Perigosa (Granel Líquido)", TCarga::tcPerigosaGranelLiquido},
        {u"Perigosa (Carga Frigorificada)", TCarga::tcPerigosaCargaFrigorificada},
        {u"Perigosa (Conteinerizada)", TCarga::tcPerigosaConteinerizada},
    };
    for (const Item &i : tabela)
        if (texto == QStringView(i.texto))
            return i.valor;
    return TCarga::tcGranelSolido;
}

// Drops leading zeros only while nine or more digits remain: "0012345678" loses both and becomes
// "12345678", while "00012345", already at eight, keeps its zeros.
QString TqxMDFe::NormalizarRNTRC(const QString &texto)
{
    QString r = Digitos(texto);
    while (r.size() >= 9 && r.startsWith(u'0'))
        r.remove(0, 1);
    return r;
}

// True is the only value returned; whatever goes wrong in a step leaves as an exception, with the
// document partly filled in the component.
bool TqxMDFe::MontarMDFe(TMdfe &Mdfe)
{
    // Has to come first, because the steps below dereference FEmit and FConfig without testing
    // them.
    ExigirConfiguracaoEEmitente();
    LimparComponente();
    // A reference to the document inside the component's list, so each step fills it in place and
    // nothing has to be handed back.
    TMDFe &doc = FDM->ROZaZEDo1->Manifestos().Add().MDFe();
    PreencherEmitente(doc);
    PreencherIde(Mdfe, doc);
    PreencherPercurso(Mdfe.Codmdfe, doc);
    PreencherMunCarrega(Mdfe.Codmdfe, doc);
    // Must follow PreencherIde, which sets the transporter type to none and would otherwise erase
    // what this step finds.
    PreencherVeiculoTracao(Mdfe, doc);
    PreencherReboques(Mdfe.Codmdfe, doc);
    PreencherCondutores(Mdfe.Codmdfe, doc);
    PreencherContratantes(Mdfe.Codmdfe, doc.rodo.infANTT.infContratante);
    PreencherCIOT(Mdfe, doc.rodo);
    PreencherValePedagio(Mdfe, doc.rodo.infANTT.valePed);
    PreencherPagamentos(Mdfe.Codmdfe, doc.rodo);
    PreencherDescarga(Mdfe, doc);
    PreencherSeguro(Mdfe.Codmdfe, doc);
    PreencherProdutoPredominante(Mdfe, doc);
    PreencherTotais(Mdfe, doc);
    PreencherInfAdic(Mdfe, doc);
    PreencherAutXml(Mdfe.Codmdfe, doc);
    return true;
}

void TqxMDFe::PreencherEmitente(TMDFe &doc)
{
    const TEmitenteDFe &e = *FEmit;
    Temit &emissor = doc.emit_;
    emissor.CNPJCPF = Digitos(e.Cnpjcpf);
    emissor.IE = e.Inscricaoestadualrg;
    emissor.xNome = e.Razaosocial;
    emissor.xFant = e.Nomefantasia;
    emissor.enderEmit.xLgr = e.Logradouro;
    emissor.enderEmit.nro = e.Numero;
    emissor.enderEmit.xCpl = e.Complemento;
    emissor.enderEmit.xBairro = e.Bairro;
    emissor.enderEmit.cMun = e.Codigomunicipio;
    emissor.enderEmit.xMun = e.Nomecidade;
    // The issuer's postal code is optional here: an unreadable one becomes 0 and does not stop the
    // assembly, unlike the loading and unloading codes in PreencherProdutoPredominante.
    emissor.enderEmit.CEP = InteiroDeDigitosQx(e.Cep, false);
    emissor.enderEmit.UF = e.Uf;
    emissor.enderEmit.fone = e.Telefone;
    emissor.enderEmit.email = e.Email;
}

// Gives model 58 and series 0 when the manifest names no model/series row or the row is not found.
// Each value also falls back by itself, so a bad series does not discard a good model.
std::pair<int, int> TqxMDFe::ModeloESerie(const TMdfe &Mdfe)
{
    int modelo = 58;
    int serie = 0;
    if (Mdfe.Codmodeloserie > 0) {
        const auto ms = ControllerModeloSerie::Obter(Mdfe.Codmodeloserie);
        if (ms && ms->Codmodeloserie > 0) {
            bool ok = false;
            // A failed toInt returns 0 and so overwrites the default, which is why 58 has to be
            // put back afterwards.
            modelo = ms->Modelo.trimmed().toInt(&ok);
            if (!ok)
                modelo = 58;
            serie = ms->Serie.trimmed().toInt(&ok);
            if (!ok)
                serie = 0;
        }
    }
    return {modelo, serie};
}

// Takes the pair from the same function as PreencherIde, so the series judged here is the one the
// document will carry.
QString TqxMDFe::RecusaSerie(const TMdfe &Mdfe, const QString &cnpjCpfEmitente)
{
    const auto [modelo, serie] = ModeloESerie(Mdfe);
    return RecusaSerieDoEmitente(cnpjCpfEmitente, QString::number(modelo), serie);
}

void TqxMDFe::PreencherIde(TMdfe &Mdfe, TMDFe &doc)
{
    TIde &ide = doc.Ide;
    const auto [modelo, serie] = ModeloESerie(Mdfe);
    ide.cUF = SiglaUFToCodigoIBGE(FEmit->Uf);
    ide.tpAmb = ConverterTipoAmbiente(FConfig->Tipoambiente);
    // The manifest's own issuer type; the configuration's only when the manifest has none.
    if (!Mdfe.Tipoemitente.trimmed().isEmpty())
        ide.tpEmit = Contem(Mdfe.Tipoemitente, u"Carga Pr"_s) ? TTpEmitenteMDFe::teTranspCargaPropria
                                                               : TTpEmitenteMDFe::teTransportadora;
    else
        ide.tpEmit = ConverterTpEmit(FConfig->Tipoemitente);
    ide.tpEmis = FormaEmissaoConfig();
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = u"Pandrivel 1.0"_s;
    ide.modelo = QString::number(modelo);
    ide.serie = serie;
    ide.modal = ConverterModal(Mdfe.Modalidade);
    ide.nMDF = Mdfe.Numerodfe;
    // The numeric code is part of the access key, so a code already stored is reused; drawing
    // another on each assembly would give the same manifest a different key.
    if (Mdfe.Cmdf.HasValue() && Mdfe.Cmdf.Value() > 0) {
        ide.cMDF = Mdfe.Cmdf.Value();
    } else {
        ide.cMDF = SortearCodigo(Mdfe.Numerodfe, 8);
        Mdfe.Cmdf = ide.cMDF;
        // Saves just this column, so other unsaved changes in the object are not written along. A
        // manifest that has no row yet is skipped by GravarColunas and keeps the code only in the
        // object.
        LinhasMDFe::GravarColunas(Mdfe, {u"Cmdf"_s});
    }
    ide.dhEmi = Mdfe.Datahoraemissao;
    if (Mdfe.Datahorainicioviagem.HasValue())
        ide.dhIniViagem = Mdfe.Datahorainicioviagem.Value();
    // Abbreviations as the schema lists them ("ex" is abroad, like "EX").
    ide.UFIni = Mdfe.Uf.trimmed().toUpper();
    ide.UFFim = Mdfe.Localdedescarregamento.trimmed().toUpper();
    // Starting value only; PreencherVeiculoTracao replaces it when the vehicle is found.
    ide.tpTransp = TTransportadorMDFe::ttNenhum;
}

void TqxMDFe::PreencherPercurso(int CodMdfe, TMDFe &doc)
{
    const auto linhas = ControllerMdfeUfPercurso::Listar(CodMdfe);
    for (const auto &l : *linhas)
        doc.Ide.infPercurso.New().UFPer = l->Uf;
}

void TqxMDFe::PreencherMunCarrega(int CodMdfe, TMDFe &doc)
{
    const auto linhas = ControllerMdfeMunCarrega::Listar(CodMdfe);
    for (const auto &l : *linhas) {
        const auto cidade = ControllerCidade::Obter(l->Codcidade);
        // The entry is created after this test, so an unknown city is left out and leaves no blank
        // item in the list.
        if (!cidade || cidade->Codcidade <= 0)
            continue;
        auto &item = doc.Ide.infMunCarrega.New();
        item.cMunCarrega = cidade->Codigomunicipio;
        item.xMunCarrega = cidade->Nomecidade;
    }
}

void TqxMDFe::PreencherVeiculoTracao(const TMdfe &Mdfe, TMDFe &doc)
{
    const auto v = ControllerMdfeVeiculo::Obter(Mdfe.Codveiculomdfe);
    // Without a vehicle the transporter type stays at none and the traction section is not filled.
    if (!v || v->Codveiculomdfe <= 0)
        return;
    const QString tipo = ObterTipoTransportador(*v);
    doc.Ide.tpTransp = tipo == u"1"_s   ? TTransportadorMDFe::ttETC
                       : tipo == u"2"_s ? TTransportadorMDFe::ttTAC
                       : tipo == u"3"_s ? TTransportadorMDFe::ttCTC
                                        : TTransportadorMDFe::ttNenhum;
    const QString rntrc = NormalizarRNTRC(v->Rntrcveiculo);
    // The same normalised number goes into both places where the document holds it.
    doc.rodo.infANTT.RNTRC = rntrc;
    doc.rodo.RNTRC = rntrc;
    TveicTracao &t = doc.rodo.veicTracao;
    t.cInt = QString::number(Mdfe.Codveiculomdfe);
    // remove() changes the string it is called on, so it works on a copy: "ABC-1234" goes out as
    // "ABC1234" and the row keeps its hyphen.
    t.placa = QString(v->Placa).remove(u'-');
    t.RENAVAM = v->Renanvan;
    t.tara = v->Tarakg;
    t.capKG = v->Capacidadekg;
    t.capM3 = v->Capacidadem3;
    t.UF = v->Ufplaca;
    if (!v->Tiporodado.trimmed().isEmpty())
        t.tpRod = ConverterTipoRodado(v->Tiporodado);
    if (!v->Tipocarroceria.trimmed().isEmpty())
        t.tpCar = ConverterTipoCarroceria(v->Tipocarroceria);
    if (!EhDoEmitenteQx(*v))
        PreencherProprietarioQx(*v, t.prop);
}

void TqxMDFe::PreencherReboques(int CodMdfe, TMDFe &doc)
{
    const auto linhas = ControllerMdfeReboque::Listar(CodMdfe);
    for (const auto &l : *linhas) {
        const auto v = ControllerMdfeVeiculo::Obter(l->Codveiculomdfe);
        if (!v || v->Codveiculomdfe <= 0)
            continue;
        auto &r = doc.rodo.veicReboque.New();
        r.cInt = QString::number(l->Codveiculomdfe);
        r.placa = QString(v->Placa).remove(u'-');
        r.tara = v->Tarakg;
        r.capKG = v->Capacidadekg;
        r.capM3 = v->Capacidadem3;
        r.UF = v->Ufplaca;
        // A trailer with a blank body type is explicitly marked as not applicable, whereas the
        // traction vehicle's field is simply left alone.
        r.tpCar = v->Tipocarroceria.trimmed().isEmpty() ? tcNaoAplicavel : ConverterTipoCarroceria(v->Tipocarroceria);
        if (!EhDoEmitenteQx(*v))
            PreencherProprietarioQx(*v, r.prop);
    }
}

void TqxMDFe::PreencherCondutores(int CodMdfe, TMDFe &doc)
{
    const auto linhas = ControllerMdfeCondutorRel::Listar(CodMdfe);
    for (const auto &l : *linhas) {
        const auto c = ControllerMdfeCondutor::Obter(l->Codcondutor);
        if (!c || c->Codcondutor <= 0)
            continue;
        // Drivers hang under the traction vehicle, and are added even if that vehicle's own row
        // was not found.
        auto &item = doc.rodo.veicTracao.condutor.New();
        item.xNome = c->Nomecondutor;
        item.CPF = Digitos(c->Cpfcondutor);
    }
}

// Works in two passes: it first collects the distinct unloading cities, then writes one entry per
// city with the documents for it. Own cargo lists NF-e and a transport service lists CT-e; with an
// issuer type that matches neither, the city list stays empty and no entry is written.
void TqxMDFe::PreencherDescarga(const TMdfe &Mdfe, TMDFe &doc)
{
    const bool exterior = IgualSemCaixa(Mdfe.Localdedescarregamento.trimmed(), u"EX"_s);
    const bool propria = Contem(Mdfe.Tipoemitente, u"Carga Pr"_s);
    const bool servico = !propria && Contem(Mdfe.Tipoemitente, u"Servi"_s);
    QList<int> cidades;
    // Keeps the order of first appearance and drops codes below 1: rows for cities 5, 9, 5 and 0
    // give 5 and 9, hence two entries.
    auto junta = [&cidades](int cod) {
        if (cod >= 1 && !cidades.contains(cod))
            cidades << cod;
    };
    if (propria) {
        const auto nfes = ControllerMdfeNfe::Listar(Mdfe.Codmdfe);
        for (const auto &n : *nfes)
            junta(n->Codcidade);
    } else if (servico) {
        const auto ctes = ControllerMdfeCte::Listar(Mdfe.Codmdfe);
        for (const auto &c : *ctes)
            junta(c->Codcidade);
    }
    for (const int cod : cidades) {
        const auto cidade = ControllerCidade::Obter(cod);
        if (!cidade || cidade->Codcidade <= 0)
            continue;
        auto &item = doc.infDoc.infMunDescarga.New();
        // Abroad, the fixed code and name replace those of the city, but the city row must still
        // be found for the entry to exist.
        item.cMunDescarga = exterior ? 9999999 : cidade->Codigomunicipio;
        item.xMunDescarga = exterior ? u"EXTERIOR"_s : cidade->Nomecidade;
        if (propria) {
            const auto nfes = ControllerMdfeNfe::ListarPorCidade(Mdfe.Codmdfe, cod);
            for (const auto &n : *nfes) {
                QString chave;
                // The key of the invoice linked through the sale takes precedence. The key held in
                // the row itself serves when there is no link, no invoice or a blank key, and if
                // that is blank too the row is left out.
                if (n->Codvenda.HasValue() && n->Codvenda.Value() > 0) {
                    const auto nfe = ControllerNfe::Obter(n->Codvenda.Value());
                    if (nfe && nfe->Codnfe > 0)
                        chave = nfe->Idnfe.trimmed();
                }
                if (chave.isEmpty())
                    chave = n->Chaveacesso.trimmed();
                if (!chave.isEmpty())
                    item.infNFe.New().chNFe = chave;
            }
        } else {
            const auto ctes = ControllerMdfeCte::ListarPorCidade(Mdfe.Codmdfe, cod);
            for (const auto &c : *ctes)
                item.infCTe.New().chCTe = c->Chaveacesso;
        }
    }
}

void TqxMDFe::PreencherSeguro(int CodMdfe, TMDFe &doc)
{
    const auto linhas = ControllerMdfeSeguro::Listar(CodMdfe);
    for (const auto &l : *linhas) {
        // A row without a responsible party or an insurer code is skipped whole, its endorsements
        // included.
        if (l->Responsavel.trimmed().isEmpty() || l->Codseguradora < 1)
            continue;
        const auto seguradora = ControllerMdfeSeguradora::Obter(l->Codseguradora);
        auto &seg = doc.seg.New();
        seg.respSeg = ConverterRespSeg(l->Responsavel);
        // The contractor's document only on an insurance the contractor is responsible for.
        if (seg.respSeg == TRspSegMDFe::rsTomadorServico && l->Codcontratante.HasValue()) {
            const auto contratante = ControllerMdfeContratante::Obter(l->Codcontratante.Value());
            if (contratante && contratante->Codcontratante > 0)
                seg.CNPJCPF = Digitos(contratante->Cnpjcpf);
        }
        // An insurer that is not found leaves only its name and CNPJ out; the policy number and
        // the endorsements are still written.
        if (seguradora && seguradora->Codseguradora > 0) {
            seg.xSeg = seguradora->Razaosocialnome;
            seg.CNPJ = Digitos(seguradora->Cnpj);
        }
        seg.nApol = l->Numeroapolice;
        const auto averbacoes = ControllerMdfeAverbacao::ListarPorSeguro(l->Codseguromdfe);
        for (const auto &a : *averbacoes)
            seg.aver.New().nAver = a->Numeroaverbacao;
    }
}

void TqxMDFe::PreencherProdutoPredominante(const TMdfe &Mdfe, TMDFe &doc)
{
    TprodPred &p = doc.prodPred;
    p.tpCarga = ConverterTpCarga(Mdfe.Tipocarga);
    p.xProd = Mdfe.Produtopredominante;
    p.cEAN = Mdfe.Gtinproduto;
    p.NCM = Mdfe.Ncmproduto;
    // Both postal codes are needed, so if just one is filled in, neither is written. Once both are
    // present they must be readable, since an invalid one throws and ends the assembly.
    if (!Mdfe.Cepcarregamento.trimmed().isEmpty() && !Mdfe.Cepdescarregamento.trimmed().isEmpty()) {
        p.infLocalCarrega.CEP = InteiroDeDigitosQx(Mdfe.Cepcarregamento, true);
        p.infLocalDescarrega.CEP = InteiroDeDigitosQx(Mdfe.Cepdescarregamento, true);
    }
}

// The totals are copied from the manifest row, not counted from the documents PreencherDescarga
// adds, so the row has to be up to date before the assembly.
void TqxMDFe::PreencherTotais(const TMdfe &Mdfe, TMDFe &doc)
{
    doc.tot.qNFe = Mdfe.Qtdnfe;
    doc.tot.qCTe = Mdfe.Qtdcte;
    doc.tot.qCT = 0;
    doc.tot.vCarga = Mdfe.Valormercadoria;
    doc.tot.cUnid = ConverterUnidadeMedida(Mdfe.Undpesobruto);
    doc.tot.qCarga = Mdfe.Pesobruto;
}

void TqxMDFe::PreencherInfAdic(const TMdfe &Mdfe, TMDFe &doc)
{
    doc.infAdic.infCpl = Mdfe.Infcontribuinte;
    doc.infAdic.infAdFisco = Mdfe.Inffisco;
}

void TqxMDFe::PreencherAutXml(int CodMdfe, TMDFe &doc)
{
    const auto linhas = ControllerMdfeAutXml::Listar(CodMdfe);
    for (const auto &l : *linhas) {
        // Only digits are kept, so a row whose document is blank or mere punctuation adds no
        // authorised party.
        const QString doc_ = Digitos(l->Cpfcnpj);
        if (!doc_.isEmpty())
            doc.autXML.New().CNPJCPF = doc_;
    }
}
