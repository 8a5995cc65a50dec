/*
 * Builds the report of one manifest: a page header, an empty detail band, one row per unloading
 * municipality and a footer on the first page. CriaDAMDFeRetrato sets up the bands, but their
 * controls are placed later, by callbacks that run as a band is about to print and start by
 * clearing what the band held. Texts don't sit in the controls: each goes into a shared list, and
 * the control keeps its index as a field name. The callbacks hold plain pointers to the manifest
 * and to the print component, so both must stay alive until the report has been printed. Block
 * heights are fixed numbers that have to agree with the coordinates used by the functions drawing
 * the blocks.
 */
#include "impressao/ROZaZEDoDAMDFeRLRetrato.h"

#include "documento/ROZaZEDo.Classes.h"
#include "impressao/FormatacaoDAMDFe.h"
#include "impressao/REZaVOvReportFortes.h"
#include "report/FormatoRelatorio.h"
#include "report/MotorRelatorio.h"
#include "servicos/ROZaZEDo.h"
#include "util/FusoHorario.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The full width of the layout. Rows of boxes and pairs of columns are sized to add up to it, so
// changing it means reworking those widths too.
constexpr double LarguraDAMDFe = 742;
// The block heights are what CabecalhoDAMDFe adds to move on to the next block, so each must cover
// the lowest control of its block. Here the row of boxes starts at 140 and is 46 high, ending at
// 186; the road block's memos end at 130 + 76 = 206 of 208, and the waterway ones at 54 + 64 = 118
// of 121.
constexpr double AlturaDadosManifesto = 187;
constexpr double AlturaModal = 128;
constexpr double AlturaRodo = 208;
constexpr double AlturaAquav = 121;
constexpr double AlturaTitulosDocumentos = 46;
// The name under which CriaDAMDFeRetrato registers the texts source in the report. Controls find
// their text through this name plus an index.
const QString FonteTextosDAMDFe = u"TextosDAMDFe"_s;
const QColor AzulDAMDFe(0xDD, 0xEB, 0xF7);
const QColor CinzaDAMDFe(0xE6, 0xE6, 0xE6);

// Sizes are in pixels, the emPixels flag being set, so a size can be added directly to
// coordinates, as Campo does.
TFonteRelatorio FonteDAMDFe(double tamanho, bool negrito = false, const QString &familia = u"Arial"_s)
{
    TFonteRelatorio f;
    f.familia = familia;
    f.tamanho = tamanho;
    f.emPixels = true;
    f.negrito = negrito;
    return f;
}

// An unset date gives an empty text, so a missing date leaves its place blank instead of printing
// a meaningless one.
QString DataHoraDAMDFe(const TDateTime &data, const QString &formato = u"dd/MM/yyyy hh:mm:ss"_s)
{
    return data.IsZero() ? QString() : data.ToDateTime().toString(formato);
}

// Places controls of one band part at a vertical offset; every text goes through the texts
// source.
class MontadorDAMDFe
{
public:
    // Keeps references to the band and the texts, so an instance is meant for the duration of one
    // callback. The offset topo lets each block use coordinates counted from its own top.
    MontadorDAMDFe(TBanda &banda, TTextosImpressao &textos, double topo)
        : m_banda(banda), m_textos(textos), m_topo(topo)
    { }

    // The text is added to the shared list and the control receives the index as its field, with
    // the list's name as its source. Callers that adjust the returned control do so at once,
    // before adding another one to the band.
    TControle &Texto(const QString &nome, const QRectF &ret, const QString &texto, const TFonteRelatorio &fonte,
                     TAlinhamento alinhamento = TAlinhamento::Esquerda, TTipoControle tipo = TTipoControle::Texto)
    {
        TControle c;
        c.nome = nome;
        c.tipo = tipo;
        c.ret = ret.translated(0, m_topo);
        c.fonteDados = FonteTextosDAMDFe;
        c.campo = m_textos.Adiciona(texto);
        c.fonte = fonte;
        c.alinhamento = alinhamento;
        // Word wrap follows from the type: a Memo wraps, while plain texts and codes stay on one
        // line.
        c.quebraLinha = tipo == TTipoControle::Memo;
        return m_banda.Adiciona(std::move(c));
    }
    TControle &Memo(const QString &nome, const QRectF &ret, const QString &texto, const TFonteRelatorio &fonte,
                    TAlinhamento alinhamento = TAlinhamento::Esquerda)
    {
        return Texto(nome, ret, texto, fonte, alinhamento, TTipoControle::Memo);
    }
    // Carries no text, so it takes no entry in the texts source. Without a colour the default
    // invalid QColor is passed on as the fill.
    TControle &Caixa(const QString &nome, const QRectF &ret, const QColor &fundo = QColor())
    {
        TControle c;
        c.nome = nome;
        c.tipo = TTipoControle::Caixa;
        c.ret = ret.translated(0, m_topo);
        c.preenchimento = fundo;
        c.bordas.Todas(true);
        return m_banda.Adiciona(std::move(c));
    }
    // A caption over a value in a framed box.
    void Campo(const QString &nome, const QRectF &ret, const QString &rotulo, const QString &valor, double tamRotulo,
               double tamValor, const QColor &fundo, TAlinhamento alinhamento = TAlinhamento::Esquerda)
    {
        // The value keeps the plain name while box and caption get prefixes. CabecalhoDAMDFe
        // relies on this to find the page number by "rllPageNumber".
        Caixa(u"Caixa"_s + nome, ret, fundo);
        Texto(u"Rotulo"_s + nome, QRectF(ret.left() + 3, ret.top() + 2, ret.width() - 6, tamRotulo + 3), rotulo,
              FonteDAMDFe(tamRotulo));
        // The value's top is derived from the caption size. With sizes 8 and 11 the caption takes
        // 2 to 13 and the value 14 to 29, inside a box of 46; with 9 and 9 the value ends at 28 in
        // a box of 36.
        Texto(nome, QRectF(ret.left() + 3, ret.top() + tamRotulo + 6, ret.width() - 6, tamValor + 4), valor,
              FonteDAMDFe(tamValor, true), alinhamento);
    }
    // The data to encode travels through the texts source like any text; the control type decides
    // which kind of code is drawn from it.
    TControle &Codigo(const QString &nome, TTipoControle tipo, const QRectF &ret, const QString &dados)
    {
        return Texto(nome, ret, dados, FonteDAMDFe(9), TAlinhamento::Centro, tipo);
    }

private:
    TBanda &m_banda;
    TTextosImpressao &m_textos;
    double m_topo;
};

// Gives five lines, or six when there is an address complement. The district comes before the
// number on the street line, and a number of "0" is left off it. The caller joins the lines with
// line breaks into a single memo.
QStringList EnderecoDAMDFe(const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe)
{
    const TenderEmit &e = mdfe.emit_.enderEmit;
    QString linha = e.xLgr;
    if (!e.xBairro.trimmed().isEmpty())
        linha += u", "_s + e.xBairro;
    if (e.nro.trimmed() != u"0"_s)
        linha += u", "_s + e.nro;
    QStringList linhas{linha};
    if (!e.xCpl.trimmed().isEmpty())
        linhas << e.xCpl;
    linhas << e.xMun + u" - "_s + e.UF + u"   CEP: "_s + FormatacaoDAMDFe::CEP(e.CEP);
    linhas << FormatacaoDAMDFe::RotuloCNPJouCPF(mdfe.emit_.CNPJCPF) + u": "_s
            + FormatacaoDAMDFe::CNPJouCPF(mdfe.emit_.CNPJCPF) + u"   IE: "_s + mdfe.emit_.IE;
    linhas << u"TEL.: "_s + FormatacaoDAMDFe::Telefone(e.fone);
    linhas << damdfe.Site + u"  "_s + damdfe.Email;
    return linhas;
}

// The Id is the prefix "MDFe" followed by the access key, so four characters are skipped. An Id
// with nothing after the prefix gives an empty key.
QString ChaveDAMDFe(const TMDFe &mdfe)
{
    return mdfe.infMDFe.Id.mid(4);
}

// The address is optional on the print: with no component attached, or when the lookup throws a
// standard exception, the result is empty and the document is still produced.
QString UrlConsultaDAMDFe(const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe)
{
    if (!damdfe.ROZaZEDo())
        return {};
    try {
        return damdfe.ROZaZEDo()->GetURLConsulta(mdfe.Ide.cUF, mdfe.Ide.tpAmb);
    } catch (const std::exception &) {
        return {};
    }
}

// The logo has two layouts. Normally it takes a corner 121 wide, with the issuer's name and
// address starting at 134; expanded, it takes the place of that text.
void DadosManifestoDAMDFe(MontadorDAMDFe &m, const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe,
                          const QByteArray &logo)
{
    if (!logo.isEmpty()) {
        // Created as a box to get its position and then turned into an image, hence the need to
        // switch off the borders that Caixa turns on.
        TControle &img = m.Caixa(u"imgLogo"_s, QRectF(0, 0, 121, 87));
        img.tipo = TTipoControle::Imagem;
        img.bordas.Todas(false);
        img.imagem = logo;
        img.ajuste = TAjusteImagem::Escalar;
        if (damdfe.ExpandeLogoMarca) {
            // This rectangle is assigned directly and doesn't get the builder's vertical offset.
            // It matches the rest of the block because CabecalhoDAMDFe places this block at offset
            // 0.
            img.ret = QRectF(2, 3, 317, 163);
            TDFeReportFortes::AjustarLogo(img, damdfe.ExpandeLogoMarcaConfig);
        }
    }
    // The issuer's text gives way only to an expanded logo that was really loaded. With the option
    // on and an empty logo, name and address are still printed.
    if (!(damdfe.ExpandeLogoMarca && !logo.isEmpty())) {
        m.Texto(u"rlmEmitente"_s, QRectF(134, 0, 431, 18), mdfe.emit_.xNome, FonteDAMDFe(13, true));
        m.Memo(u"rlmEndereco"_s, QRectF(134, 20, 431, 68), EnderecoDAMDFe(mdfe, damdfe).join(u'\n'), FonteDAMDFe(8));
    }
    m.Texto(u"rlLabelDAMDFE"_s, QRectF(0, 104, 80, 22), u"DAMDFE"_s, FonteDAMDFe(16, true));
    m.Texto(u"rlLabelDocumentoAuxiliar"_s, QRectF(84, 108, 480, 18),
            u"Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"_s, FonteDAMDFe(12));
    m.Caixa(u"QRCodeFrame"_s, QRectF(574, 0, 162, 136));
    const QString qr = mdfe.infMDFeSupl.qrCodMDFe;
    // The frame above is drawn in any case; a blank QR text leaves it empty instead of encoding
    // nothing.
    if (!qr.trimmed().isEmpty())
        m.Codigo(u"imgQRCode"_s, TTipoControle::QRCode, QRectF(589, 2, 132, 132), qr);

    struct Caixa
    {
        const char *nome;
        double largura;
        QString rotulo;
        QString valor;
        TAlinhamento alinhamento;
    };
    // The widths add up to the page width: 60 + 60 + 110 + 70 + 250 + 96 + 96 = 742. The page
    // number box is left without a value here, and CabecalhoDAMDFe fills it in once the band is
    // complete.
    const Caixa caixas[] = {
        {"rllModelo", 60, u"MODELO"_s, mdfe.Ide.modelo, TAlinhamento::Esquerda},
        {"rllSerie", 60, u"SÉRIE"_s, QString::number(mdfe.Ide.serie).rightJustified(3, u'0'), TAlinhamento::Esquerda},
        {"rllNumero", 110, u"NÚMERO"_s, FormatacaoDAMDFe::Numero(mdfe.Ide.nMDF), TAlinhamento::Esquerda},
        {"rllPageNumber", 70, u"FOLHA"_s, QString(), TAlinhamento::Esquerda},
        {"rllEmissao", 250, u"DATA E HORA DE EMISSÃO"_s, DataHoraDAMDFe(mdfe.Ide.dhEmi), TAlinhamento::Centro},
        {"rllUFCarrega", 96, u"UF Carrega"_s, mdfe.Ide.UFIni, TAlinhamento::Centro},
        {"rllUFDescarrega", 96, u"UF Descar."_s, mdfe.Ide.UFFim, TAlinhamento::Centro},
    };
    // Running left edge: the boxes start at 0, 60, 120, 230, 300, 550 and 646, so they touch
    // without overlapping.
    double x = 0;
    for (const Caixa &c : caixas) {
        m.Campo(QString::fromLatin1(c.nome), QRectF(x, 140, c.largura, 46), c.rotulo, c.valor, 8, 11, AzulDAMDFe,
                c.alinhamento);
        x += c.largura;
    }
}

QString TextoModalDAMDFe(TModalMDFe modal)
{
    switch (modal) {
    case TModalMDFe::moRodoviario: return u"MODAL RODOVIÁRIO DE CARGA"_s;
    case TModalMDFe::moAereo: return u"MODAL AÉREO DE CARGA"_s;
    case TModalMDFe::moAquaviario: return u"MODAL AQUAVIÁRIO DE CARGA"_s;
    case TModalMDFe::moFerroviario: return u"MODAL FERROVIÁRIO DE CARGA"_s;
    }
    // Reached for a value outside the four cases; the line for the mode of transport is then left
    // blank.
    return {};
}

// Chooses between the contingency notice, the manifest's own protocol and the protocol text set in
// the print component. The manifest's number is followed by its receipt time, and a blank number
// counts as no protocol at all.
void ProtocoloDAMDFe(MontadorDAMDFe &m, const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe)
{
    const QString protocolo = mdfe.procMDFe.nProt.trimmed().isEmpty()
        ? QString()
        : mdfe.procMDFe.nProt + u"   "_s + DataHoraDAMDFe(mdfe.procMDFe.dhRecbto);
    m.Texto(u"rllTituloProtocolo"_s, QRectF(0, 62, 340, 16), u"Protocolo de autorização de uso"_s,
            FonteDAMDFe(11, true));
    const QRectF ret(0, 80, 340, 14);
    // The notice needs both conditions: emission other than normal and no protocol yet. Once a
    // contingency manifest has been authorized, its protocol is printed as usual.
    if (mdfe.Ide.tpEmis != teNormal && protocolo.isEmpty()) {
        m.Caixa(u"rlsContingencia"_s, QRectF(0, 78, 340, 46), Qt::black);
        TControle &memo =
            m.Memo(u"rlmProtocolo"_s, ret,
                   u"EMISSÃO EM CONTINGÊNCIA. Obrigatória a autorização em 168 horas após esta Emissão ("_s
                       + DataHoraDAMDFe(mdfe.Ide.dhEmi, u"dd/MM/yyyy hh:mm"_s) + u')',
                   FonteDAMDFe(8, true));
        // Light grey letters, because the box behind them is filled with black.
        memo.fonte.cor = QColor(0xD3, 0xD3, 0xD3);
        return;
    }
    QString texto = protocolo;
    // The component's text replaces the manifest's protocol, but just for normal emission; a
    // contingency manifest keeps showing its own.
    if (mdfe.Ide.tpEmis == teNormal && !damdfe.Protocolo.isEmpty())
        texto = damdfe.Protocolo;
    m.Memo(u"rlmProtocolo"_s, ret, texto, FonteDAMDFe(8, true)).preenchimento = Qt::white;
}

// Fills the left half with totals and protocol and the right half, from 343 on, with the barcode,
// the key and the consultation address.
void ModalDAMDFe(MontadorDAMDFe &m, const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe)
{
    m.Texto(u"rllModal"_s, QRectF(0, 2, 340, 16), TextoModalDAMDFe(mdfe.Ide.modal), FonteDAMDFe(11, true),
            TAlinhamento::Centro);
    // One box serves two totals. With qMDFe = 2 and qNFe = 5 it reads "QTDE MDF-e" and 2; the NF-e
    // count shows when qMDFe is zero. Caption and value must depend on the same test.
    const bool mdfes = mdfe.tot.qMDFe > 0;
    m.Campo(u"rllqCTe"_s, QRectF(0, 22, 110, 36), u"QTDE CT-e"_s, QString::number(mdfe.tot.qCTe), 9, 9, CinzaDAMDFe);
    m.Campo(u"rllqNFe"_s, QRectF(110, 22, 110, 36), mdfes ? u"QTDE MDF-e"_s : u"QTDE NF-e"_s,
            QString::number(mdfes ? mdfe.tot.qMDFe : mdfe.tot.qNFe), 9, 9, CinzaDAMDFe);
    // The unit changes the caption alone: the quantity is printed as stored, with no conversion,
    // and a unit other than uTON is labelled Kg.
    m.Campo(u"rllPesoTotal"_s, QRectF(220, 22, 120, 36),
            mdfe.tot.cUnid == uTON ? u"PESO TOTAL (Ton)"_s : u"PESO TOTAL (Kg)"_s,
            FormatoRelatorio::Numero(mdfe.tot.qCarga, 4, true), 9, 9, CinzaDAMDFe);
    ProtocoloDAMDFe(m, mdfe, damdfe);

    m.Texto(u"rllControleFisco"_s, QRectF(343, 0, 399, 16), u"Controle do Fisco"_s, FonteDAMDFe(11, true));
    // The barcode takes the bare key, while the line of text below it shows the same key formatted
    // for reading.
    m.Codigo(u"rlBarraChave"_s, TTipoControle::Code128, QRectF(343, 18, 399, 54), ChaveDAMDFe(mdfe));
    m.Texto(u"rllTituloChave"_s, QRectF(343, 74, 399, 16), u"Chave de acesso"_s, FonteDAMDFe(11, true));
    m.Texto(u"rllChave"_s, QRectF(343, 90, 399, 16), FormatacaoDAMDFe::Chave(ChaveDAMDFe(mdfe)), FonteDAMDFe(11, true));
    m.Texto(u"rllConsulteEm"_s, QRectF(343, 110, 70, 14), u"Consulte em:"_s, FonteDAMDFe(9));
    m.Texto(u"rllUrlConsulta"_s, QRectF(413, 110, 329, 14), UrlConsultaDAMDFe(mdfe, damdfe), FonteDAMDFe(9, true));
}

// The registration of the vehicle's owner comes first. If it is blank, the manifest's own is used,
// which is read from infANTT from layout version 3.00 on and directly from rodo before that.
QString RntrcDAMDFe(const TMDFe &mdfe, const Tprop &prop)
{
    if (!prop.RNTRC.trimmed().isEmpty())
        return prop.RNTRC;
    return mdfe.infMDFe.versao >= 3.0 ? mdfe.rodo.infANTT.RNTRC : mdfe.rodo.RNTRC;
}

// Tables are printed as memos side by side, one per column, with one line per entry. Rows match
// because the lists of a table grow together, an empty value still adding its line; skipping
// blanks in one list would shift its rows against the others.
void RodoDAMDFe(MontadorDAMDFe &m, const TMDFe &mdfe)
{
    const Trodo &rodo = mdfe.rodo;
    // The towing vehicle takes the first line and the trailers follow in their stored order.
    QStringList placas{FormatacaoDAMDFe::Placa(rodo.veicTracao.placa) + u" - "_s + rodo.veicTracao.UF};
    QStringList rntrcs{RntrcDAMDFe(mdfe, rodo.veicTracao.prop)};
    for (int i = 0; i < rodo.veicReboque.Count(); ++i) {
        const TveicReboqueCollectionItem &r = rodo.veicReboque.GetItem(i);
        placas << FormatacaoDAMDFe::Placa(r.placa) + u" - "_s + r.UF;
        rntrcs << RntrcDAMDFe(mdfe, r.prop);
    }
    QStringList cpfs, nomes;
    for (int i = 0; i < rodo.veicTracao.condutor.Count(); ++i) {
        cpfs << FormatacaoDAMDFe::CPF(rodo.veicTracao.condutor.GetItem(i).CPF);
        nomes << rodo.veicTracao.condutor.GetItem(i).xNome;
    }
    m.Texto(u"rllVeiculo"_s, QRectF(0, 0, 340, 16), u"Veículo"_s, FonteDAMDFe(11, true));
    m.Texto(u"rllCondutor"_s, QRectF(371, 0, 371, 16), u"Condutor"_s, FonteDAMDFe(11, true));
    m.Texto(u"rllTituloPlaca"_s, QRectF(0, 18, 170, 16), u"Placa"_s, FonteDAMDFe(11));
    m.Texto(u"rllTituloRNTRC"_s, QRectF(170, 18, 170, 16), u"RNTRC"_s, FonteDAMDFe(11));
    m.Texto(u"rllTituloCPF"_s, QRectF(371, 18, 110, 16), u"CPF"_s, FonteDAMDFe(11));
    m.Texto(u"rllTituloNome"_s, QRectF(481, 18, 261, 16), u"Nome"_s, FonteDAMDFe(11));
    m.Memo(u"rlmPlaca"_s, QRectF(0, 36, 170, 56), placas.join(u'\n'), FonteDAMDFe(9));
    m.Memo(u"rlmRNTRC"_s, QRectF(170, 36, 170, 56), rntrcs.join(u'\n'), FonteDAMDFe(9));
    m.Memo(u"rlmCPF"_s, QRectF(371, 36, 110, 56), cpfs.join(u'\n'), FonteDAMDFe(9));
    m.Memo(u"rlmCondutor"_s, QRectF(481, 36, 261, 56), nomes.join(u'\n'), FonteDAMDFe(9));

    // Toll vouchers can sit in two places. Those directly under rodo win when there are any;
    // otherwise the infANTT list is used, and if that is empty too the columns stay blank.
    const TdispCollection &disp = rodo.valePed.disp.Count() > 0 ? rodo.valePed.disp : rodo.infANTT.valePed.disp;
    QStringList pagadores, fornecedores, compras;
    for (int i = 0; i < disp.Count(); ++i) {
        pagadores << FormatacaoDAMDFe::CNPJ(disp.GetItem(i).CNPJPg);
        fornecedores << FormatacaoDAMDFe::CNPJ(disp.GetItem(i).CNPJForn);
        compras << disp.GetItem(i).nCompra;
    }
    m.Texto(u"rllValePedagio"_s, QRectF(0, 96, 340, 16), u"Vale Pedágio"_s, FonteDAMDFe(11, true));
    m.Texto(u"rllTituloResponsavel"_s, QRectF(0, 114, 115, 14), u"Responsável CNPJ"_s, FonteDAMDFe(9, true));
    m.Texto(u"rllTituloFornecedor"_s, QRectF(115, 114, 115, 14), u"Fornecedor CNPJ"_s, FonteDAMDFe(9, true));
    m.Texto(u"rllTituloComprovante"_s, QRectF(230, 114, 110, 14), u"N. Comprovante"_s, FonteDAMDFe(9, true));
    m.Memo(u"rlmRespCNPJ"_s, QRectF(0, 130, 115, 76), pagadores.join(u'\n'), FonteDAMDFe(8));
    m.Memo(u"rlmFornCNPJ"_s, QRectF(115, 130, 115, 76), fornecedores.join(u'\n'), FonteDAMDFe(8));
    m.Memo(u"rlmNumComprovante"_s, QRectF(230, 130, 110, 76), compras.join(u'\n'), FonteDAMDFe(8));

    QStringList seguradoras, apolices;
    for (int i = 0; i < mdfe.seg.Count(); ++i) {
        seguradoras << mdfe.seg.GetItem(i).xSeg;
        apolices << mdfe.seg.GetItem(i).nApol;
    }
    // The heading has room for one responsible party, so it comes from the first insurance entry,
    // while insurers and policies are listed for all entries. The test on the count avoids asking
    // an empty list for its first item.
    const QString responsavel = mdfe.seg.Count() > 0 ? RspSegMDFeToDescricao(mdfe.seg.GetItem(0).respSeg) : QString();
    m.Texto(u"rllResponsavelSeguro"_s, QRectF(371, 96, 371, 16), u"Responsável pelo Seguro - "_s + responsavel,
            FonteDAMDFe(11, true));
    m.Texto(u"rllTituloSeguradora"_s, QRectF(371, 114, 200, 14), u"Nome da Seguradora"_s, FonteDAMDFe(9, true));
    m.Texto(u"rllTituloApolice"_s, QRectF(571, 114, 171, 14), u"Número da Apólice"_s, FonteDAMDFe(9, true));
    m.Memo(u"rlmSeguradora"_s, QRectF(371, 130, 200, 76), seguradoras.join(u'\n'), FonteDAMDFe(8));
    m.Memo(u"rlmApolice"_s, QRectF(571, 130, 171, 76), apolices.join(u'\n'), FonteDAMDFe(8));
}

// Loading and unloading terminals are independent lists, set in the left and right halves; a line
// on one side has no relation to the line beside it.
void AquavDAMDFe(MontadorDAMDFe &m, const TMDFe &mdfe)
{
    const Taquav &a = mdfe.aquav;
    m.Campo(u"rllCodEmbar"_s, QRectF(0, 0, 200, 34), u"Código da Embarcação"_s, a.cEmbar, 8, 11, QColor());
    m.Campo(u"rllNomeEmbar"_s, QRectF(200, 0, 542, 34), u"Nome da Embarcação"_s, a.xEmbar, 8, 11, QColor());
    QStringList cCarreg, xCarreg, cDescarreg, xDescarreg;
    for (int i = 0; i < a.infTermCarreg.Count(); ++i) {
        cCarreg << a.infTermCarreg.GetItem(i).cTermCarreg;
        xCarreg << a.infTermCarreg.GetItem(i).xTermCarreg;
    }
    for (int i = 0; i < a.infTermDescarreg.Count(); ++i) {
        cDescarreg << a.infTermDescarreg.GetItem(i).cTermDescarreg;
        xDescarreg << a.infTermDescarreg.GetItem(i).xTermDescarreg;
    }
    m.Texto(u"rllTituloCodCarreg"_s, QRectF(0, 38, 80, 14), u"Código"_s, FonteDAMDFe(9, true));
    m.Texto(u"rllTituloNomeCarreg"_s, QRectF(80, 38, 291, 14), u"Nome do Terminal de Carregamento"_s,
            FonteDAMDFe(9, true));
    m.Texto(u"rllTituloCodDescarreg"_s, QRectF(371, 38, 80, 14), u"Código"_s, FonteDAMDFe(9, true));
    m.Texto(u"rllTituloNomeDescarreg"_s, QRectF(451, 38, 291, 14), u"Nome do Terminal de Descarregamento"_s,
            FonteDAMDFe(9, true));
    m.Memo(u"rlmCodCarreg"_s, QRectF(0, 54, 80, 64), cCarreg.join(u'\n'), FonteDAMDFe(9));
    m.Memo(u"rlmNomeCarreg"_s, QRectF(80, 54, 291, 64), xCarreg.join(u'\n'), FonteDAMDFe(9));
    m.Memo(u"rlmCodDescarreg"_s, QRectF(371, 54, 80, 64), cDescarreg.join(u'\n'), FonteDAMDFe(9));
    m.Memo(u"rlmNomeDescarreg"_s, QRectF(451, 54, 291, 64), xDescarreg.join(u'\n'), FonteDAMDFe(9));
}

// Two equal sets of column titles, as the documents below are printed two to a line.
void TitulosDocumentosDAMDFe(MontadorDAMDFe &m)
{
    m.Texto(u"rllTituloDocumentos"_s, QRectF(0, 4, LarguraDAMDFe, 16), u"Relação dos Documentos Fiscais Eletrônicos"_s,
            FonteDAMDFe(11, true), TAlinhamento::Centro);
    const QString esquerda[] = {u"Tp. Doc."_s, u"CNPJ/CPF Emitente"_s, u"Série/Nro. Documento"_s};
    const QString direita[] = {u"Tp Doc."_s, u"CNPJ/CPF Emitente"_s, u"Série/Nro. Documento"_s};
    // They add up to 371, half the page width, which is where the right-hand set begins. The
    // columns start at 0, 80 and 220 within each half.
    const double larguras[] = {80, 140, 151};
    double x = 0;
    for (int i = 0; i < 3; ++i) {
        m.Texto(u"rllColunaEsquerda%1"_s.arg(i + 1), QRectF(x, 26, larguras[i], 16), esquerda[i], FonteDAMDFe(11));
        m.Texto(u"rllColunaDireita%1"_s.arg(i + 1), QRectF(371 + x, 26, larguras[i], 16), direita[i], FonteDAMDFe(11));
        x += larguras[i];
    }
}

// The page header: the issuer block on every page; the modal and road blocks on the first
// page; the waterway block and the list titles on every page.
void CabecalhoDAMDFe(TBanda &banda, TTextosImpressao &textos, const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe,
                     const QByteArray &logo, int pagina)
{
    // The same band object is used again on later pages, so the previous controls have to go
    // first, or each page would add another set on top.
    banda.controles.clear();
    double y = 0;
    MontadorDAMDFe dados(banda, textos, y);
    DadosManifestoDAMDFe(dados, mdfe, damdfe, logo);
    y += AlturaDadosManifesto;
    // The first page's header is therefore taller. A road manifest with the document list needs
    // 187 + 128 + 208 + 46 = 569 on page 1 and 187 + 46 = 233 afterwards; a waterway one needs 482
    // and then 354.
    if (pagina == 1) {
        MontadorDAMDFe modal(banda, textos, y);
        ModalDAMDFe(modal, mdfe, damdfe);
        y += AlturaModal;
        if (mdfe.Ide.modal == TModalMDFe::moRodoviario) {
            MontadorDAMDFe rodo(banda, textos, y);
            RodoDAMDFe(rodo, mdfe);
            y += AlturaRodo;
        }
    }
    if (mdfe.Ide.modal == TModalMDFe::moAquaviario) {
        MontadorDAMDFe aquav(banda, textos, y);
        AquavDAMDFe(aquav, mdfe);
        y += AlturaAquav;
    }
    // The same flag decides whether the municipality rows are visible, so the titles and the list
    // under them appear or vanish together.
    if (damdfe.ImprimeDadosExtras.testFlag(deRelacaoDFe)) {
        MontadorDAMDFe titulos(banda, textos, y);
        TitulosDocumentosDAMDFe(titulos);
        y += AlturaTitulosDocumentos;
    }
    // The page number counts within this manifest's report.
    if (TControle *folha = banda.Controle(u"rllPageNumber"_s)) {
        // Campo linked this control to an empty entry of the texts source. The link is dropped so
        // that the literal text with the page placeholders is used instead.
        folha->fonteDados.clear();
        folha->campo.clear();
        folha->texto = u"[PAGE#]/[TOTALPAGES#]"_s;
    }
    // Set last, from the blocks really placed, replacing the height the band was created with.
    banda.altura = y;
}

// Turns both kinds of break marker into line breaks, ignoring case: "a&lt;br&gt;b" and "a<BR>b"
// both become two lines. The component's own break character is replaced after that.
QString ObservacaoDAMDFe(const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe)
{
    // The marker as stored ("&lt;BR&gt;") and as a reader unescapes it ("<BR>").
    static const QRegularExpression br(u"&lt;BR&gt;|<BR>"_s, QRegularExpression::CaseInsensitiveOption);
    QString texto = mdfe.infAdic.infCpl;
    texto.replace(br, u"\n"_s);
    const QString quebra = damdfe.CaractereQuebraDeLinha();
    // Replacing an empty string would insert a line break around each character, so an unset break
    // character must be skipped.
    if (!quebra.isEmpty())
        texto.replace(quebra, u"\n"_s);
    return texto;
}

// Fills up to two marks, and expects both strings to come in empty because it leaves them alone
// when no case applies. The tests on the second mark run in order and a later one overwrites an
// earlier one: with cStat 100 and both Cancelada and Encerrado set, the result is the closed mark.
void MarcasDAMDFe(const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe, QString &primeira, QString &segunda)
{
    const int cStat = mdfe.procMDFe.cStat;
    // A manifest without a status gets this one mark and nothing else, not even the test
    // environment notice.
    if (cStat <= 0) {
        primeira = u"MDF-E NÃO ENVIADO PARA SEFAZ"_s;
        return;
    }
    if (mdfe.Ide.tpAmb == taHomologacao)
        primeira = u"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"_s;
    if (cStat == 101 || damdfe.Cancelada)
        segunda = u"MDF-e CANCELADO"_s;
    if (cStat == 100 && damdfe.Encerrado)
        segunda = u"MDF-e ENCERRADO"_s;
    if (cStat == 110)
        segunda = u"MDF-e DENEGADO"_s;
    // For other status codes the second mark is the reason text received with the protocol,
    // replacing a cancelled mark set above. An empty reason leaves no second mark.
    if (cStat != 100 && cStat != 101 && cStat != 110)
        segunda = mdfe.procMDFe.xMotivo;
}

// Where the observation footer's parts lie: the text from the top, the status marks below its
// last line, the box around them (at least its designed height) and the print line under it.
struct GeometriaObservacao
{
    QRectF texto;
    QRectF marca1;
    QRectF marca2;
    // The minimum height of the box; altura is kept 20 above it. The print line starts 4 below the
    // box and is 14 high, so it ends 2 above the band's bottom.
    double caixa = 132;
    double altura = 152;
};

// Stacks text, first mark and second mark downwards. An empty text ends at 36, so the marks lie at
// 38 to 72 and 76 to 110, and the box keeps its 132. A text 100 high ends at 120, which moves the
// marks to 122 to 156 and 160 to 194 and makes the box 198 and the footer 218.
GeometriaObservacao GeometriaDaObservacao(const QString &observacao, bool primeira, bool segunda)
{
    GeometriaObservacao g;
    g.texto = QRectF(3, 20, 734, 16);
    // A throwaway control that just carries width, font and wrapping into the measurement. These
    // must match the memo placed by ObservacaoRodapeDAMDFe, or the space computed here won't fit
    // the printed text.
    TControle medida;
    medida.ret = g.texto;
    medida.fonte = FonteDAMDFe(11);
    medida.quebraLinha = true;
    if (!observacao.isEmpty())
        g.texto.setHeight(std::max(g.texto.height(), AlturaTextoRelatorio(medida, observacao)));
    // The marks keep their designed places while the text leaves them free.
    g.marca1 = QRectF(0, std::max(30.0, g.texto.bottom() + 2), LarguraDAMDFe, 34);
    // Without a first mark the second one moves up against the text, though not above 68.
    g.marca2 = QRectF(0, std::max(68.0, (primeira ? g.marca1.bottom() : g.texto.bottom()) + 4), LarguraDAMDFe, 34);
    // The lowest part present decides the box. The second test may simply overwrite the first,
    // since the second mark lies below the first one when both are there.
    double fim = g.texto.bottom();
    if (primeira)
        fim = g.marca1.bottom();
    if (segunda)
        fim = g.marca2.bottom();
    g.caixa = std::max(g.caixa, fim + 4);
    g.altura = g.caixa + 20;
    return g;
}

// Called once when the report is created, to reserve the footer's height, and again when the
// footer is drawn. Text or status flags changed between the two would make the drawing differ from
// the reserved room.
GeometriaObservacao GeometriaDaObservacao(const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe)
{
    QString primeira, segunda;
    MarcasDAMDFe(mdfe, damdfe, primeira, segunda);
    return GeometriaDaObservacao(ObservacaoDAMDFe(mdfe, damdfe), !primeira.isEmpty(), !segunda.isEmpty());
}

// Works out the geometry and the marks anew from the manifest, and expects the caller to have
// cleared the band.
void ObservacaoRodapeDAMDFe(TBanda &banda, TTextosImpressao &textos, const TMDFe &mdfe,
                            const TROZaZEDoDAMDFeClass &damdfe)
{
    const GeometriaObservacao g = GeometriaDaObservacao(mdfe, damdfe);
    MontadorDAMDFe m(banda, textos, 0);
    m.Caixa(u"rlsObservacao"_s, QRectF(0, 0, LarguraDAMDFe, g.caixa));
    m.Texto(u"rllTituloObservacao"_s, QRectF(3, 2, 300, 16), u"Observação"_s, FonteDAMDFe(11, true));
    m.Memo(u"rlmObservacao"_s, QRectF(3, 20, 734, 16), ObservacaoDAMDFe(mdfe, damdfe), FonteDAMDFe(11));
    QString primeira, segunda;
    MarcasDAMDFe(mdfe, damdfe, primeira, segunda);
    if (!primeira.isEmpty())
        m.Texto(u"rllMarca1"_s, g.marca1, primeira, FonteDAMDFe(27, true), TAlinhamento::Centro);
    if (!segunda.isEmpty())
        m.Texto(u"rllMarca2"_s, g.marca2, segunda, FonteDAMDFe(27, true), TAlinhamento::Centro);
    // In the issuer's state time, as the emission and protocol times beside it.
    QString impressao = u"DATA / HORA DA IMPRESSÃO: "_s + DataHoraDAMDFe(AgoraNaUF(mdfe.emit_.enderEmit.UF));
    if (!damdfe.Usuario.isEmpty())
        impressao += u" - "_s + damdfe.Usuario;
    m.Texto(u"rllDataHoraImpressao"_s, QRectF(0, g.caixa + 4, 400, 14), impressao, FonteDAMDFe(8));
    m.Texto(u"rllSistema"_s, QRectF(400, g.caixa + 4, 342, 14), damdfe.Sistema, FonteDAMDFe(8),
            TAlinhamento::Direita);
}

} // namespace

// A field name is valid when it is a number within the list. The ok flag matters because toInt
// gives 0 for a text that is no number, which would otherwise pass as the first entry.
bool TTextosImpressao::TemCampo(const QString &campo) const
{
    bool ok = false;
    const int i = campo.toInt(&ok);
    return ok && i >= 0 && i < m_textos.size();
}

// The row is ignored: a field is one fixed text, whichever row is being printed. An unknown field
// gives an invalid QVariant.
QVariant TTextosImpressao::Valor(int, const QString &campo) const
{
    return TemCampo(campo) ? QVariant(m_textos[campo.toInt()]) : QVariant();
}

QString TTextosImpressao::Texto(int, const QString &campo) const
{
    return TemCampo(campo) ? m_textos[campo.toInt()] : QString();
}

// The position serves as the field name: the first text is "0", the third "2". Equal texts get
// separate entries, and since new ones go to the end, controls placed earlier still find theirs.
QString TTextosImpressao::Adiciona(const QString &texto)
{
    m_textos << texto;
    return QString::number(m_textos.size() - 1);
}

// Lists the documents of one municipality, given by its zero-based index, grouped by type and then
// set two to a line. Three documents make two lines, the second with its right half empty, plus
// the closing blank line.
QStringList LinhasDocumentosDAMDFe(const TMDFe &mdfe, int municipio)
{
    const TinfMunDescargaCollectionItem &mun = mdfe.infDoc.infMunDescarga.GetItem(municipio);
    const QString emitente = FormatacaoDAMDFe::CNPJouCPF(mdfe.emit_.CNPJCPF);
    QStringList entradas;
    for (int i = 0; i < mun.infCTe.Count(); ++i)
        entradas << u"CT-e          "_s + FormatacaoDAMDFe::Chave(mun.infCTe.GetItem(i).chCTe);
    // These entries show the manifest's issuer, while the NF ones below carry a CNPJ of their own.
    for (int i = 0; i < mun.infCT.Count(); ++i)
        entradas << u"CT            "_s + emitente + u" - "_s + QString::number(mun.infCT.GetItem(i).serie) + u'-'
                + mun.infCT.GetItem(i).nCT;
    for (int i = 0; i < mun.infNFe.Count(); ++i)
        entradas << u"NF-e          "_s + FormatacaoDAMDFe::Chave(mun.infNFe.GetItem(i).chNFe);
    for (int i = 0; i < mun.infNF.Count(); ++i)
        entradas << u"NF            "_s + FormatacaoDAMDFe::CNPJouCPF(mun.infNF.GetItem(i).CNPJ) + u" - "_s
                + QString::number(mun.infNF.GetItem(i).serie) + u'-' + QString::number(mun.infNF.GetItem(i).nNF);
    for (int i = 0; i < mun.infMDFeTransp.Count(); ++i)
        entradas << u"MDF-e         "_s + FormatacaoDAMDFe::Chave(mun.infMDFeTransp.GetItem(i).chMDFe);
    QStringList linhas;
    // Pairs run across group borders, so the last document of one type can share a line with the
    // first of the next. The test on i + 1 covers an odd count.
    for (int i = 0; i < entradas.size(); i += 2)
        linhas << entradas[i] + u"         "_s + (i + 1 < entradas.size() ? entradas[i + 1] : QString());
    // Separates this municipality from the next one, and is the whole result when it has no
    // documents.
    linhas << u" "_s;
    return linhas;
}

QString TituloPdfDAMDFe(const TMDFe &mdfe)
{
    return u"DAMDFe - MDFe nº "_s + FormatacaoDAMDFe::Numero(mdfe.Ide.nMDF);
}

// Unlike the printed page, the issuer's CNPJ or CPF goes in here as stored, without punctuation.
QString PalavrasChavePdfDAMDFe(const TMDFe &mdfe)
{
    return u"Número:"_s + FormatacaoDAMDFe::Numero(mdfe.Ide.nMDF) + u"; Data de emissão: "_s
        + DataHoraDAMDFe(mdfe.Ide.dhEmi, u"dd/MM/yyyy"_s) + u"; "_s
        + FormatacaoDAMDFe::RotuloCNPJouCPF(mdfe.emit_.CNPJCPF) + u": "_s + mdfe.emit_.CNPJCPF;
}

// Creates the bands and hands them their callbacks; no page is drawn yet. The manifest and the
// component are captured as pointers, so changes made to them before printing do show up, whereas
// the logo and the footer's height are fixed here.
std::unique_ptr<TRelatorio> CriaDAMDFeRetrato(const TMDFe &mdfe, const TROZaZEDoDAMDFeClass &damdfe)
{
    auto r = std::make_unique<TRelatorio>();
    r->titulo = u"Manifesto Eletrônico de Documentos Fiscais - MDF-e"_s;
    r->margensMm = QMarginsF(damdfe.MargemEsquerda, damdfe.MargemSuperior, damdfe.MargemDireita, damdfe.MargemInferior);
    r->escala = TDFeReportFortes::Escala(damdfe);
    auto textos = std::make_shared<TTextosImpressao>();
    r->fontes[FonteTextosDAMDFe] = textos;
    // A single row, so that the detail band, and with it the list of municipalities, runs once for
    // the manifest.
    r->dados = std::make_shared<TFonteLista>(QStringList{u"manifesto"_s}, QList<QVariantList>{{1}});
    const TMDFe *doc = &mdfe;
    const TROZaZEDoDAMDFeClass *cfg = &damdfe;
    QByteArray logo;
    TDFeReportFortes::CarregarLogo(logo, damdfe.Logo);

    // The height given is just a starting value: the callback sets the real one for each page.
    TBanda &cabecalho = r->AdicionaBanda(TTipoBanda::CabecalhoPagina, u"rlb_1_DadosManifesto"_s, AlturaDadosManifesto);
    cabecalho.antesImprimir = [textos, doc, cfg, logo](TBanda &banda, TRelatorio &, const TContextoBanda &ctx) {
        CabecalhoDAMDFe(banda, *textos, *doc, *cfg, logo, ctx.pagina);
    };
    // Has no height and no controls; it is there to carry the sub-detail rows.
    r->AdicionaBanda(TTipoBanda::Detalhe, u"rlbManifesto"_s, 0);

    TBanda &itens = r->AdicionaBanda(TTipoBanda::SubDetalhe, u"rlbItens"_s, 14);
    itens.visivel = damdfe.ImprimeDadosExtras.testFlag(deRelacaoDFe);
    // Supplies one row per municipality. The row count is what matters, as the callback below
    // finds its municipality by row number and doesn't read the index field.
    itens.fonteSubDetalhe = [doc](int) {
        auto municipios = std::make_shared<TFonteLista>(QStringList{u"indice"_s});
        for (int i = 0; i < doc->infDoc.infMunDescarga.Count(); ++i)
            municipios->AdicionaLinha({i});
        return std::shared_ptr<IFonteDados>(municipios);
    };
    itens.antesImprimir = [textos, doc, cfg](TBanda &banda, TRelatorio &, const TContextoBanda &ctx) {
        // Runs for each municipality with the same band, so the previous row's memo must be
        // removed first.
        banda.controles.clear();
        QStringList linhas;
        if (cfg->ExibirMunicipioDescarregamento)
            linhas << u"Município de Descarregamento: %1 "_s.arg(
                doc->infDoc.infMunDescarga.GetItem(ctx.linha - 1).xMunDescarga);
        // Rows are counted from 1 and municipalities from 0, hence the subtraction, here as in the
        // heading above.
        linhas << LinhasDocumentosDAMDFe(*doc, ctx.linha - 1);
        MontadorDAMDFe m(banda, *textos, 0);
        m.Memo(u"rlmDocumentos"_s, QRectF(0, 0, LarguraDAMDFe, 14), linhas.join(u'\n'), FonteDAMDFe(11));
    };

    // The footer is as tall as its text and marks need: the page keeps that room for it.
    TBanda &rodape =
        r->AdicionaBanda(TTipoBanda::RodapePagina, u"rlb_6_Observacao"_s, GeometriaDaObservacao(mdfe, damdfe).altura);
    rodape.somentePrimeiraPagina = true;
    // Marks and print time are taken when the footer prints, not when the report is created.
    rodape.antesImprimir = [textos, doc, cfg](TBanda &banda, TRelatorio &, const TContextoBanda &) {
        banda.controles.clear();
        ObservacaoRodapeDAMDFe(banda, *textos, *doc, *cfg);
    };
    return r;
}
