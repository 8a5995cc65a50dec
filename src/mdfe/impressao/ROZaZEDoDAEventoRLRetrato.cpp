/*
 * Lays out the print of one MDF-e event as a TRelatorio, with CriaEventoRetrato driving the
 * section functions. Each section writes through a MontadorEvento, which puts controls in a band
 * and their texts in one shared TTextosImpressao; the control keeps only the field under which its
 * text was stored. Sections after the title are built from y = 0 in a temporary band and then
 * moved below what the title band already holds, so the order of calls is the order on paper. The
 * description is measured before it is drawn, because its height decides the height of its
 * section.
 */
#include "impressao/ROZaZEDoDAEventoRLRetrato.h"

#include "documento/ROZaZEDo.Classes.h"
#include "impressao/FormatacaoDAMDFe.h"
#include "impressao/REZaVOvReportFortes.h"
#include "impressao/ROZaZEDoDAMDFeRLRetrato.h"
#include "report/MotorRelatorio.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.h"
#include "util/FusoHorario.h"
#include "zcnConversao.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The width of the frames and centred lines; the two footer texts take half of it each, 371.
constexpr double LarguraEvento = 742;
// The key that joins the two sides: text controls name it as their data source and
// CriaEventoRetrato registers the texts under it.
const QString FonteTextosEvento = u"TextosEvento"_s;

// The fixed wording of an event type: the three lines of the title frame and the heading of the
// event section. conhecido tells whether the type has description lines to print.
struct TextosTipoEvento
{
    QString linha1;
    QString linha2;
    QString linha3;
    QString secao;
    bool conhecido = false;
};

TextosTipoEvento TextosDoTipoEvento(TZORoTipoEvento tipo)
{
    switch (tipo) {
    case teCancelamento:
        return {u"CANCELAMENTO"_s, u"Não possui valor fiscal, simples representação do Cancelamento indicado abaixo."_s,
                u"CONSULTE A AUTENTICIDADE DO CANCELAMENTO NO SITE DA SEFAZ AUTORIZADORA."_s, u"CANCELAMENTO"_s, true};
    case teEncerramento:
        return {u"ENCERRAMENTO"_s, u"Não possui valor fiscal, simples representação do Encerramento indicado abaixo."_s,
                u"CONSULTE A AUTENTICIDADE DO ENCERRAMENTO NO SITE DA SEFAZ AUTORIZADORA."_s, u"ENCERRAMENTO"_s, true};
    case teInclusaoCondutor:
        return {u"INCLUSÃO DE CONDUTOR"_s,
                u"Não possui valor fiscal, simples representação da Inclusão de Condutor indicada abaixo."_s,
                u"CONSULTE A AUTENTICIDADE DA INCLUSÃO DE CONDUTOR NO SITE DA SEFAZ AUTORIZADORA."_s,
                u"INCLUSÃO DE CONDUTOR"_s, true};
    case teInclusaoDFe:
        return {u"INCLUSÃO DE DOCUMENTOS FISCAIS ELETRÔNICOS"_s,
                u"Não possui valor fiscal, simples representação da Inclusão de DF-e indicada abaixo."_s,
                u"CONSULTE A AUTENTICIDADE DA INCLUSÃO DE DF-e NO SITE DA SEFAZ AUTORIZADORA."_s, u"INCLUSÃO DE DF-e"_s,
                true};
    case tePagamentoOperacao:
        return {
            u"PAGAMENTO DA OPERAÇÃO DE TRANSPORTE"_s,
            u"Não possui valor fiscal, simples representação do Pagamento da Operação de Transporte indicada abaixo."_s,
            u"CONSULTE A AUTENTICIDADE DO PAGAMENTO DA OPERAÇÃO NO SITE DA SEFAZ AUTORIZADORA."_s,
            u"PAGAMENTO DA OPERAÇÃO DE TRANSPORTE"_s, true};
    case teConfirmaServMDFe:
        return {
            u"CONFIRMAÇÃO DO SERVIÇO DE TRANSPORTE"_s,
            u"Não possui valor fiscal, simples representação da Confirmação do Serviço de Transp. indicada abaixo."_s,
            u"CONSULTE A AUTENTICIDADE DA CONFIRMAÇÃO DO SERVIÇO DE TRANSPORTE NO SITE DA SEFAZ AUTORIZADORA."_s,
            u"CONFIRMAÇÃO DO SERVIÇO DE TRANSPORTE"_s, true};
    case teAlteracaoPagtoServMDFe:
        return {
            u"CANCELAMENTO DO PAGAMENTO DA OPERAÇÃO DE TRANSPORTE"_s,
            u"Não possui valor fiscal, simples representação do Cancelamento do Pag. da Operação de Transp. indicada abaixo."_s,
            u"CONSULTE A AUTENTICIDADE DO CANCELAMENTO DO PAG. DA OPERAÇÃO NO SITE DA SEFAZ AUTORIZADORA."_s,
            u"CANCELAMENTO DO PAG. DA OPERAÇÃO DE TRANSP."_s, true};
    // With conhecido false the description lines are left out, and the description section appears
    // only for the homologation mark. A type added above also needs its lines in DescricaoEvento.
    default:
        return {u"CANCELAMENTO"_s, u"Não possui valor fiscal, simples representação do Cancelamento indicada abaixo."_s,
                u"CONSULTE A AUTENTICIDADE DO CANCELAMENTO NO SITE DA SEFAZ AUTORIZADORA."_s, u"CANCELAMENTO"_s, false};
    }
}

TFonteRelatorio FonteEvento(double tamanho, bool negrito = false, const QString &familia = u"Times New Roman"_s)
{
    TFonteRelatorio f;
    f.familia = familia;
    f.tamanho = tamanho;
    // Sizes are pixels, not points; Campo relies on this when it derives a value's box height from
    // its font size.
    f.emPixels = true;
    f.negrito = negrito;
    return f;
}

// Shared by the measuring in GeometriaDaDescricao and the drawing in DescricaoEventoBanda: with
// different fonts the measured height would not fit the printed text. The fixed-width family also
// keeps the padded labels of DescricaoEvento in line.
TFonteRelatorio FonteDescricaoEvento()
{
    return FonteEvento(11, false, u"Lucida Console"_s);
}

QString DataHoraEvento(const TDateTime &data)
{
    // An unset date gives an empty text, so its caption prints with no value under it.
    return data.IsZero() ? QString() : data.ToDateTime().toString(u"dd/MM/yyyy hh:mm:ss"_s);
}

// The issuer's state: the manifest's issuer when printed with it, else the state code that
// opens the access key. The print time is in that state's time, as the other times.
QString UFDoEvento(const TInfEventoCollectionItem &evento, const TMDFe *mdfe)
{
    if (mdfe && !mdfe->emit_.enderEmit.UF.isEmpty())
        return mdfe->emit_.enderEmit.UF;
    // A key that begins with 35 gives the code 35, which is SP in the IBGE table.
    return CodigoIBGEToSiglaUF(evento.InfEvento.chMDFe.left(2).toInt());
}

// Adds controls to one band and their texts to the shared store. It holds both by reference, so it
// must not outlive either; here one is made for each section and for the footer.
class MontadorEvento
{
public:
    MontadorEvento(TBanda &banda, TTextosImpressao &textos) : m_banda(banda), m_textos(textos) { }

    TControle &Texto(const QString &nome, const QRectF &ret, const QString &texto, const TFonteRelatorio &fonte,
                     TAlinhamento alinhamento = TAlinhamento::Esquerda, TTipoControle tipo = TTipoControle::Texto)
    {
        TControle c;
        c.nome = nome;
        c.tipo = tipo;
        c.ret = ret;
        c.fonteDados = FonteTextosEvento;
        // The control does not carry the text itself: it gets the field that the store returns,
        // and the text is looked up through fonteDados and campo.
        c.campo = m_textos.Adiciona(texto);
        c.fonte = fonte;
        c.alinhamento = alinhamento;
        // Only memos wrap; the other kinds stay on one line.
        c.quebraLinha = tipo == TTipoControle::Memo;
        return m_banda.Adiciona(std::move(c));
    }
    void Caixa(const QString &nome, const QRectF &ret)
    {
        TControle c;
        c.nome = nome;
        c.tipo = TTipoControle::Caixa;
        c.ret = ret;
        c.bordas.Todas(true);
        m_banda.Adiciona(std::move(c));
    }
    // A framed section with its bold title.
    void Secao(const QString &nome, const QString &titulo)
    {
        // The frame ends 2 units above the band's end, which leaves a gap before the next section:
        // a band of 120 gets a frame of 118. The band's height must therefore be set before this
        // call.
        Caixa(u"Caixa"_s + nome, QRectF(0, 0, LarguraEvento, m_banda.altura - 2));
        Texto(u"Titulo"_s + nome, QRectF(4, 2, 600, 14), titulo, FonteEvento(11, true));
    }
    // A small caption over a value.
    void Campo(const QString &nome, double x, double y, double largura, const QString &rotulo, const QString &valor,
               TAlinhamento alinhamento = TAlinhamento::Esquerda, double tamanho = 11, bool negrito = false)
    {
        Texto(u"Rotulo"_s + nome, QRectF(x, y, largura, 10), rotulo, FonteEvento(7));
        // With the default size of 11 the value is 15 high and starts 11 below the caption, so a
        // field takes 26 units. The rows of EmitenteEvento at 18, 44, 70 and 96 follow that step.
        Texto(nome, QRectF(x, y + 11, largura, tamanho + 4), valor, FonteEvento(tamanho, negrito), alinhamento);
    }

private:
    TBanda &m_banda;
    TTextosImpressao &m_textos;
};

void TituloEvento(MontadorEvento &m, const TInfEventoCollectionItem &evento)
{
    const TextosTipoEvento t = TextosDoTipoEvento(evento.InfEvento.tpEvento);
    // Drawn with Caixa because this frame has no heading of its own; 71 in a band of 73 keeps the
    // same gap of 2 as Secao.
    m.Caixa(u"rlsTitulo"_s, QRectF(0, 0, LarguraEvento, 71));
    m.Texto(u"rllLinha1"_s, QRectF(0, 4, LarguraEvento, 20), t.linha1, FonteEvento(16, true), TAlinhamento::Centro);
    m.Texto(u"rllLinha2"_s, QRectF(0, 28, LarguraEvento, 18), t.linha2, FonteEvento(13), TAlinhamento::Centro);
    m.Texto(u"rllLinha3"_s, QRectF(0, 48, LarguraEvento, 18), t.linha3, FonteEvento(13), TAlinhamento::Centro);
}

void DocumentoEvento(MontadorEvento &m, const TMDFe &mdfe)
{
    m.Secao(u"Documento"_s, u"MANIFESTO ELETRÔNICO DE DOCUMENTOS FISCAIS- MDF-e"_s);
    m.Campo(u"rllModelo"_s, 4, 18, 50, u"MODELO"_s, mdfe.Ide.modelo, TAlinhamento::Centro, 11, true);
    m.Campo(u"rllSerie"_s, 56, 18, 50, u"SÉRIE"_s, QString::number(mdfe.Ide.serie), TAlinhamento::Centro, 11, true);
    m.Campo(u"rllNumero"_s, 110, 18, 90, u"NÚMERO"_s, FormatacaoDAMDFe::Numero(mdfe.Ide.nMDF), TAlinhamento::Direita,
            13, true);
    m.Campo(u"rllEmissao"_s, 208, 18, 140, u"DATA E HORA DE EMISSÃO"_s, DataHoraEvento(mdfe.Ide.dhEmi),
            TAlinhamento::Esquerda, 11, true);
    // The Id is the access key behind a prefix of four characters, "MDFe", which is dropped here.
    const QString chave = mdfe.infMDFe.Id.mid(4);
    m.Texto(u"rllTituloChave"_s, QRectF(4, 50, 300, 12), u"Chave de acesso"_s, FonteEvento(8, true));
    m.Texto(u"rllChave"_s, QRectF(4, 64, 360, 16), FormatacaoDAMDFe::Chave(chave), FonteEvento(11, true),
            TAlinhamento::Centro);
    // The barcode gets the bare key, while the line for reading above gets it formatted.
    m.Texto(u"rlBarraChave"_s, QRectF(352, 36, 386, 49), chave, FonteEvento(9), TAlinhamento::Centro,
            TTipoControle::Code128);
}

void EmitenteEvento(MontadorEvento &m, const TMDFe &mdfe)
{
    const Temit &e = mdfe.emit_;
    m.Secao(u"Emitente"_s, u"EMITENTE"_s);
    m.Campo(u"rllRazaoSocial"_s, 4, 18, 480, u"NOME / RAZÃO SOCIAL"_s, e.xNome);
    // Caption and value come from the same number, so the caption names the kind of document that
    // is printed.
    m.Campo(u"rllCNPJ"_s, 490, 18, 248, FormatacaoDAMDFe::RotuloCNPJouCPF(e.CNPJCPF),
            FormatacaoDAMDFe::CNPJouCPF(e.CNPJCPF));
    m.Campo(u"rllEndereco"_s, 4, 44, 480, u"ENDEREÇO"_s, e.enderEmit.xLgr + u", "_s + e.enderEmit.nro);
    m.Campo(u"rllBairro"_s, 490, 44, 248, u"BAIRRO"_s, e.enderEmit.xBairro);
    m.Campo(u"rllCEP"_s, 4, 70, 120, u"CEP"_s, FormatacaoDAMDFe::CEP(e.enderEmit.CEP));
    m.Campo(u"rllMunicipio"_s, 130, 70, 354, u"MUNICÍPIO"_s, e.enderEmit.xMun + u" - "_s + e.enderEmit.UF);
    m.Campo(u"rllFone"_s, 490, 70, 248, u"FONE / FAX"_s, FormatacaoDAMDFe::Telefone(e.enderEmit.fone));
    m.Campo(u"rllInscricaoEstadual"_s, 4, 96, 480, u"INSCRIÇÃO ESTADUAL"_s, e.IE);
}

void DadosEvento(MontadorEvento &m, const TInfEventoCollectionItem &evento)
{
    // inf holds the event as it was requested and ret the answer to it: status, reason, protocol
    // and registration time come from ret, the rest of the section from inf.
    const TInfEvento &inf = evento.InfEvento;
    const TRetInfEvento &ret = evento.RetInfEvento;
    m.Secao(u"Evento"_s, TextosDoTipoEvento(inf.tpEvento).secao);
    m.Campo(u"rllOrgao"_s, 4, 18, 80, u"ORGÃO"_s, QString::number(inf.cOrgao()), TAlinhamento::Centro);
    // Whatever is not production prints the "no fiscal value" wording.
    m.Campo(u"rllAmbiente"_s, 90, 18, 300, u"AMBIENTE"_s,
            inf.tpAmb == taProducao ? u"PRODUÇÃO"_s : u"HOMOLOGAÇÃO - SEM VALOR FISCAL"_s, TAlinhamento::Esquerda, 11,
            true);
    m.Campo(u"rllEmissaoEvento"_s, 400, 18, 338, u"DATA E HORA DE EMISSÃO DO EVENTO"_s, DataHoraEvento(inf.dhEvento));
    m.Campo(u"rllTipoEvento"_s, 4, 48, 80, u"EVENTO"_s, inf.TipoEvento(), TAlinhamento::Centro);
    m.Campo(u"rllDescricaoEvento"_s, 90, 48, 450, u"DESCRIÇÃO DO EVENTO"_s, inf.DescEvento());
    m.Campo(u"rllSequencia"_s, 546, 48, 192, u"SEQUÊNCIA DO EVENTO"_s, QString::number(inf.nSeqEvento));
    m.Campo(u"rllStatus"_s, 4, 78, 450, u"STATUS"_s, QString::number(ret.cStat) + u" - "_s + ret.xMotivo);
    m.Campo(u"rllProtocolo"_s, 460, 78, 278, u"Nº PROTOCOLO"_s, ret.nProt + u' ' + DataHoraEvento(ret.dhRegEvento),
            TAlinhamento::Centro);
}

// Where the description's parts lie: its text from the top, the homologation mark below the
// text's last line, and the box around both.
struct GeometriaDescricao
{
    QRectF texto;
    QRectF marca;
    // The least height of the section; GeometriaDaDescricao only raises it.
    double altura = 112;
};

// Places the description's parts from the measured text. A text 14 high ends at 34, the mark stays
// at its least top of 50 and ends at 84, and the height remains 112. A text 140 high ends at 160,
// so the mark runs from 164 to 198 and the section grows to 204, or to 166 when there is no mark.
GeometriaDescricao GeometriaDaDescricao(const TInfEventoCollectionItem &evento, bool conhecido)
{
    GeometriaDescricao g;
    g.texto = QRectF(4, 20, 732, 14);
    double abaixo = g.texto.top();
    if (conhecido) {
        // A control used only for measuring. Its width, font and wrapping must equal those of the
        // memo in DescricaoEventoBanda, otherwise the lines would break at other places than
        // measured.
        TControle medida;
        medida.ret = g.texto;
        medida.fonte = FonteDescricaoEvento();
        medida.quebraLinha = true;
        g.texto.setHeight(std::max(g.texto.height(), AlturaTextoRelatorio(medida, DescricaoEvento(evento).join(u'\n'))));
        abaixo = g.texto.bottom() + 4;
    }
    // For a type without lines abaixo is still the text's top, 20, so the mark goes to 50.
    g.marca = QRectF(0, std::max(50.0, abaixo), LarguraEvento, 34);
    const double fim = evento.InfEvento.tpAmb == taHomologacao ? g.marca.bottom() : g.texto.bottom();
    g.altura = std::max(g.altura, fim + 6);
    return g;
}

// Draws what GeometriaDaDescricao laid out. g must come from the same event and the same
// conhecido, and the band must already have the height g.altura, as Secao frames the band's
// height.
void DescricaoEventoBanda(MontadorEvento &m, const TInfEventoCollectionItem &evento, bool conhecido,
                          const GeometriaDescricao &g)
{
    m.Secao(u"Descricao"_s, u"DESCRIÇÃO"_s);
    if (conhecido)
        m.Texto(u"rlmDescricao"_s, g.texto, DescricaoEvento(evento).join(u'\n'), FonteDescricaoEvento(),
                TAlinhamento::Esquerda, TTipoControle::Memo);
    if (evento.InfEvento.tpAmb == taHomologacao)
        m.Texto(u"rllHomologacao"_s, g.marca, u"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"_s, FonteEvento(27, true),
                TAlinhamento::Centro);
}

} // namespace

// Returns the lines that are both measured and printed, so a line added here makes the section
// grow by itself. The blanks before the colons bring the labels of a type to one width: "Protocolo
// do MDFe Cancelado" and "Motivo do Cancelamento" padded with five blanks are both 27 characters.
QStringList DescricaoEvento(const TInfEventoCollectionItem &evento)
{
    const TDetEvento &d = evento.InfEvento.detEvento;
    switch (evento.InfEvento.tpEvento) {
    case teCancelamento:
        return {u"Protocolo do MDFe Cancelado: "_s + d.nProt, u"Motivo do Cancelamento     : "_s + d.xJust};
    case teEncerramento:
        return {u"Protocolo do MDFe Encerrado: "_s + d.nProt,
                u"Data do Encerramento       : "_s
                    + (d.dtEnc.IsZero() ? QString() : d.dtEnc.Date().toString(u"dd/MM/yyyy"_s)),
                u"Código da UF               : "_s + QString::number(d.cUF),
                u"Código do Município        : "_s + QString::number(d.cMun)};
    case teInclusaoCondutor: return {u"Dados do Motorista"_s, u"CPF : "_s + d.CPF, u"Nome: "_s + d.xNome};
    case teInclusaoDFe: {
        // One heading line with the loading place, then a line for each document, so this text
        // grows with the number of documents.
        QStringList linhas{u"Chaves das NF-e - Local de Carregamento: "_s + d.xMunCarrega};
        for (int i = 0; i < d.infDoc.Count(); ++i)
            linhas << d.infDoc.GetItem(i).chNFe + u" - "_s + d.infDoc.GetItem(i).xMunDescarga;
        return linhas;
    }
    case tePagamentoOperacao: return {u"Protocolo do MDFe Pago: "_s + d.nProt};
    case teConfirmaServMDFe: return {u"Protocolo de Confirmação do Serviço: "_s + d.nProt};
    case teAlteracaoPagtoServMDFe: return {u"Protocolo de Alteração do MDFe Pago: "_s + d.nProt};
    default: return {};
    }
}

QString TituloPdfEvento(const TInfEventoCollectionItem &evento)
{
    // The key is the one in the answer, not the one in the request. The PDF methods put this title
    // in place of the one CriaEventoRetrato sets.
    return u"DAMDFe EVENTO - MDFe %1"_s.arg(evento.RetInfEvento.chMDFe);
}

QString PalavrasChavePdfEvento(const TInfEventoCollectionItem &evento)
{
    const TDateTime registro = evento.RetInfEvento.dhRegEvento;
    // The four values go into a single arg call, which replaces all the markers in one pass; a "%"
    // followed by a digit inside a value is not taken for a marker.
    return u"Número: %1; Data de emissão: %2; %3: %4"_s.arg(
        FormatacaoDAMDFe::Numero(evento.RetInfEvento.nSeqEvento),
        registro.IsZero() ? QString() : registro.Date().toString(u"dd/MM/yyyy"_s),
        FormatacaoDAMDFe::RotuloCNPJouCPF(evento.InfEvento.CNPJCPF), evento.InfEvento.CNPJCPF);
}

// Builds the whole report from the event. A null mdfe is allowed: the manifest and issuer sections
// are left out and the footer takes the state from the access key.
std::unique_ptr<TRelatorio> CriaEventoRetrato(const TInfEventoCollectionItem &evento, const TMDFe *mdfe,
                                              const TROZaZEDoDAMDFeClass &damdfe)
{
    auto r = std::make_unique<TRelatorio>();
    r->titulo = u"Evento: "_s + FormatacaoDAMDFe::Numero(evento.InfEvento.nSeqEvento);
    // QMarginsF takes left, top, right, bottom.
    r->margensMm = QMarginsF(damdfe.MargemEsquerda, damdfe.MargemSuperior, damdfe.MargemDireita, damdfe.MargemInferior);
    r->escala = TDFeReportFortes::Escala(damdfe);
    // Registered while still empty and filled by the sections below. The report shares ownership,
    // so the texts remain after this function returns.
    auto textos = std::make_shared<TTextosImpressao>();
    r->fontes[FonteTextosEvento] = textos;
    // A single row, since the report has no list to run through: its content is in the title and
    // footer bands.
    r->dados = std::make_shared<TFonteLista>(QStringList{u"evento"_s}, QList<QVariantList>{{1}});
    const TextosTipoEvento tipo = TextosDoTipoEvento(evento.InfEvento.tpEvento);

    // The report engine has one title band: the sections print in it, one below the other.
    TBanda &titulo = r->AdicionaBanda(TTipoBanda::Titulo, u"rlb_01_Titulo"_s, 73);
    // Builds a section in a band of its own and appends it to the title band. With a manifest the
    // sections start at 73, 163 and 283 and the description at 403; without one the event starts
    // at 73 and the description at 193.
    const auto secao = [&](const QString &nome, double altura, const std::function<void(MontadorEvento &)> &monta) {
        TBanda parte;
        parte.altura = altura;
        MontadorEvento m(parte, *textos);
        monta(m);
        // Read before the height grows: the end of the sections so far is the top of this one.
        const double topo = titulo.altura;
        // Each control is copied so that it can be moved down and named before it enters the title
        // band.
        for (TControle c : parte.controles) {
            c.ret.translate(0, topo);
            c.nome = c.nome.isEmpty() ? nome : c.nome;
            titulo.Adiciona(std::move(c));
        }
        titulo.altura += altura;
    };
    {
        MontadorEvento m(titulo, *textos);
        TituloEvento(m, evento);
    }
    if (mdfe) {
        secao(u"rlb_02_Documento"_s, 90, [&](MontadorEvento &m) { DocumentoEvento(m, *mdfe); });
        secao(u"rlb_03_Emitente"_s, 120, [&](MontadorEvento &m) { EmitenteEvento(m, *mdfe); });
    }
    secao(u"rlb_05_Evento"_s, 120, [&](MontadorEvento &m) { DadosEvento(m, evento); });
    // A known type prints its lines; an unknown one still needs the section in homologation, for
    // the mark. The geometry comes first because secao must know the height before it draws.
    if (tipo.conhecido || evento.InfEvento.tpAmb == taHomologacao) {
        const GeometriaDescricao g = GeometriaDaDescricao(evento, tipo.conhecido);
        secao(u"rlb_06_Descricao"_s, g.altura,
              [&](MontadorEvento &m) { DescricaoEventoBanda(m, evento, tipo.conhecido, g); });
    }

    // The other bands are added only after the last section, so titulo is not used past another
    // AdicionaBanda call.
    r->AdicionaBanda(TTipoBanda::Detalhe, u"rlb_09_Itens"_s, 13);
    TBanda &sistema = r->AdicionaBanda(TTipoBanda::RodapeColuna, u"rlb_10_Sistema"_s, 19);
    // Writes straight into the footer band: its positions are final and need no moving.
    MontadorEvento ms(sistema, *textos);
    ms.Texto(u"rllDataHoraImpressao"_s, QRectF(0, 2, 371, 14),
             u"DATA E HORA DA IMPRESSÃO: "_s + DataHoraEvento(AgoraNaUF(UFDoEvento(evento, mdfe))), FonteEvento(9));
    ms.Texto(u"rllSistema"_s, QRectF(371, 2, 371, 14), damdfe.Sistema + u" - "_s + damdfe.Usuario, FonteEvento(9),
             TAlinhamento::Direita);
    return r;
}
