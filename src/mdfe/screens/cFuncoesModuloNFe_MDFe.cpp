/*
 * Links NF-e to a manifest as rows of nfemdfe: one own sale, one NF-e of another issuer, or a
 * batch of ticked sales. The dialog's radio buttons choose the mode, which decides the page shown,
 * the fields required and the path Gravar takes. The data module's sales query serves the number
 * combo, the read-only fields and the batch grid alike, so its filter and current row are shared
 * state. Each store runs inside GravaNoManifesto together with the recalculation of the manifest's
 * totals, and the dialog closes only after that succeeded.
 */
#include "cFuncoesModuloNFe_MDFe.h"

#include "cFuncoesModuloMDFe.h"
#include "uFiltroDocumentosMDFe.h"

#include "DBEditC.h"
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "UFuncoesFormulariosPadrao.h"
#include "cFuncoesModuloCidade.h"
#include "uCadastro.h"
#include "uControlesCadastro.h"

#include "Exception.h"
#include "REZaVOvUtil.h"
#include "db/Connection.h"
#include "uModulos.h"
#include "util/Respondedor.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloNFeMDFe = u"NFe MDFe"_s;
const QString kTabelaNFeMDFe = u"nfemdfe"_s;
const QString kCampoCodigoNFeMDFe = u"codnfemdfe"_s;

// An access key's 44 digits fit in the field.
void MostraChaveInteira(QLineEdit &edit)
{
    // Measured with 44 zeros in the field's own font, plus 16 pixels of slack, so the width
    // follows the font in use.
    edit.setMinimumWidth(edit.fontMetrics().horizontalAdvance(QString(44, u'0')) + 16);
}

// An NF-e key: 44 digits, model 55, whose check digit, state, month and issuer hold.
bool ChaveNFeValida(const QString &chave)
{
    // The order matters: length and digits are tested first, so the model and the check digit are
    // only worked out on 44 plain digits. The comparison with '0' to '9' also refuses digits of
    // other scripts, which QChar::isDigit would accept.
    return chave.size() == 44 && std::all_of(chave.begin(), chave.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })
        && ExtrairModeloChave(chave) == u"55"_s && ValidarChaveDFe(chave);
}

// The same sale twice in the batch, or one this manifest already holds, is stored once.
QSet<int> VendasNoMDFe(Connection *conexao, int CodMdfe)
{
    // Rows of other issuers carry no codvenda and are left out, so the set holds own sales only.
    Query q(conexao);
    q.SetSQL(u"select nm.codvenda from nfemdfe nm where nm.codmdfe = :codmdfe and nm.codvenda is not null"_s);
    q.ParamByName(u"codmdfe"_s).SetAsInteger(CodMdfe);
    q.Open();
    QSet<int> vendas;
    for (; !q.Eof(); q.Next())
        vendas.insert(q.FieldAt(0).AsInteger());
    q.Close();
    return vendas;
}

// A field that only displays: read-only, and without focus, so neither Tab nor a click stops on
// it.
TDBEditC *EditLeituraNFe(QFormLayout &form, DataSource *fonte, const QString &nome, const QString &titulo,
                         const QString &campo)
{
    TDBEditC *edit = CriaEditCadastro(form, fonte, nome, titulo, campo);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}
} // namespace

TDMNFe_MDFe::TDMNFe_MDFe(Connection *conexao) : TDMFilho(conexao), QListaLoockupVendas(conexao)
{
    // A row opens only when its code and its manifest both match, so a code belonging to another
    // manifest gives an empty Tab.
    Tab.SetSQL(u"select nm.codvenda, nm.codmdfe, nm.chaveacesso, nm.valormercadoria, nm.valortotalnf, nm.pesobruto, "
               "nm.codnfemdfe, nm.codcidade from nfemdfe nm "
               "where nm.codnfemdfe = :codnfemdfe and nm.codmdfe = :codmdfe"_s);
    // The city joins on the customer's for an own NF-e, on the row's for another issuer's.
    QLista.SetSQL(
        u"select nm.codnfemdfe, v.codvenda, v.numeronf, "
        "cast((case when n.idnfe is null then nm.chaveacesso else n.idnfe end) as varchar(44)) as chaveacesso, "
        "v.dataemisao, c.razaosocialnome, c.cnpjcpf, cid.nomecidade, cid.uf, nm.codmdfe "
        "from nfemdfe nm "
        "left join venda    v on v.codvenda =nm.codvenda "
        "left join nfe      n on n.codvenda = v.codvenda "
        "left join cliente  c on c.codcliente = v.codcliente "
        "left join cidade cid on (case when nm.codvenda > 0 then cid.codcidade=c.codcidade "
        "else cid.codcidade =nm.codcidade end) "
        "where nm.codmdfe =:codmdfe order by nm.codnfemdfe"_s);
    // Both queries name nfemdfe and its key explicitly; QLista joins four more tables, and only
    // the link row is the one to be written or deleted.
    for (DataSet *q : {&Tab, &QLista}) {
        q->SetUpdatingTable(kTabelaNFeMDFe);
        q->SetKeyFields(kCampoCodigoNFeMDFe);
        q->FieldOptions(kCampoCodigoNFeMDFe).displayLabel = u"Código"_s;
    }
    // The duplicate message names them.
    Tab.FieldOptions(u"codvenda"_s).displayLabel = u"Cód. Venda"_s;
    Tab.FieldOptions(u"chaveacesso"_s).displayLabel = u"Chave de Acesso"_s;
    for (const QString &oculto : {u"codnfemdfe"_s, u"codvenda"_s, u"codmdfe"_s})
        QLista.FieldOptions(oculto).visible = false;
    const std::pair<QString, QString> colunas[] = {{u"numeronf"_s, u"Nº NFe"_s},
                                                   {u"chaveacesso"_s, u"Chave de Acesso"_s},
                                                   {u"dataemisao"_s, u"Data Emissão"_s},
                                                   {u"razaosocialnome"_s, u"Razão Social / Nome"_s},
                                                   {u"cnpjcpf"_s, u"CNPJ / CPF"_s},
                                                   {u"nomecidade"_s, u"Cidade"_s},
                                                   {u"uf"_s, u"UF"_s}};
    ColunasSoLeitura(QLista, colunas);

    // Columns in the batch grid's order; the blank row sorts first by its rank 0.
    QListaLoockupVendas.SetSQL(
        u"select false as marcador, v.numeronf, v.dataemisao, c.razaosocialnome, "
        "cast(cid.nomecidade || ' - ' || cid.uf as varchar(43)) as nomecidade, n.idnfe, c.cnpjcpf, "
        "v.codvenda, c.codcidade, v.numeronf as rank "
        "from venda v "
        "inner join nfe n on n.codvenda=v.codvenda "
        "inner join cliente c on c.codcliente=v.codcliente "
        "left join cidade cid on cid.codcidade=c.codcidade "
        "where n.status='Transmitida' and not exists (select 1 from nfemdfe nm "
        "inner join xmlmdfe x on x.codmdfe=nm.codmdfe "
        "where nm.codvenda is not null and nm.codvenda=v.codvenda and x.status in ('Autorizado', 'Encerrado')) "
        "union "
        "select false as marcador, null, null, '', '', '', '', 0   as codvenda, null, 0   as rank "
        "order by rank"_s);
    const std::pair<QString, QString> colunasLote[] = {{u"marcador"_s, u"."_s},
                                                       {u"numeronf"_s, u"Número NF"_s},
                                                       {u"dataemisao"_s, u"Data Emissão"_s},
                                                       {u"razaosocialnome"_s, u"Razão Sozial / Nome"_s},
                                                       {u"nomecidade"_s, u"Cidade"_s},
                                                       {u"idnfe"_s, u"Chave de Acesso"_s},
                                                       {u"cnpjcpf"_s, u"CNPJ / CPF"_s}};
    ColunasSoLeitura(QListaLoockupVendas, colunasLote);
    // Must come after ColunasSoLeitura, which covers marcador too: the tick is the one column the
    // clerk changes in the grid, and GravarLote reads it.
    QListaLoockupVendas.FieldOptions(u"marcador"_s).readOnly = false;
    for (const QString &oculto : {u"codvenda"_s, u"codcidade"_s, u"rank"_s})
        QListaLoockupVendas.FieldOptions(oculto).visible = false;
    // Gravar finds the chosen sale again by this key.
    QListaLoockupVendas.SetKeyFields(u"codvenda"_s);
    DSListaLoockupVendas.SetDataSet(&QListaLoockupVendas);
}

// The source lets go of the query before either member is destroyed, so their order of destruction
// does not matter.
TDMNFe_MDFe::~TDMNFe_MDFe()
{
    DSListaLoockupVendas.SetDataSet(nullptr);
}

// The descriptor is built by a lambda called on the spot, because the base class needs it complete
// before this object's own body runs.
TModuloNFe_MDFe::TModuloNFe_MDFe()
    : TModuloFilho([] {
          TDescritorFilho d;
          d.Modulo = kModuloNFeMDFe;
          d.Tabela = kTabelaNFeMDFe;
          d.CampoCodigo = kCampoCodigoNFeMDFe;
          d.CampoPai = u"codmdfe"_s;
          d.CriaDM = [](Connection *c) { return std::make_unique<TDMNFe_MDFe>(c); };
          // The downcast holds because this descriptor is handed only to the base of a
          // TModuloNFe_MDFe.
          d.CriaCadastro = [](TModuloFilho &m) {
              return std::make_unique<TFCadastroNFe_MDFe>(static_cast<TModuloNFe_MDFe &>(m));
          };
          d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaNFe_MDFe>(m); };
          // A deleted link changes the manifest's sums, so the totals are worked out again after
          // each deletion.
          d.AposExcluir = [](int) { cFuncoesModuloMDFe::AtualizaTotalMDFE(); };
          d.SemAlteracao = true;
          return d;
      }())
{ }

// The cast is valid because CriaDM in the descriptor makes a TDMNFe_MDFe and nothing else.
TDMNFe_MDFe &TModuloNFe_MDFe::DMNFe()
{
    return static_cast<TDMNFe_MDFe &>(DM());
}

// Deliberately empty, in step with SemAlteracao: a link is added or deleted, not edited.
void TModuloNFe_MDFe::Alterar(DataSource *, int)
{ }

// Fills the combo with the sales on offer: it shows the NF number and stores codvenda. The blank
// row has rank 0 and so comes first.
void TModuloNFe_MDFe::Lista(TDBLookupComboBoxC &Combo)
{
    ChamaRotinaModulo(
        Modulo(), Tabela(), u"Lista"_s,
        [&] {
            TDMNFe_MDFe &dm = DMNFe();
            DataSet &lookup = dm.QListaLoockupVendas;
            lookup.SetIndexFieldNames(u"rank"_s);
            // An open query is read again, so that sales transmitted or taken by an authorised
            // manifest since the last time are accounted for.
            if (lookup.Active())
                lookup.Refresh();
            else
                lookup.Open();
            Combo.SetListSource(&dm.DSListaLoockupVendas);
            Combo.SetListField(u"numeronf"_s);
            Combo.SetKeyField(u"codvenda"_s);
            // A combo bound to no field stays enabled; only a read-only field disables it.
            const TField *campo = Combo.Field();
            Combo.setEnabled(!campo || !campo->ReadOnly());
        },
        false);
}

// Stores one link per ticked sale in a single transaction, all or none, and throws on failure. The
// result counts the sales ticked, not the rows written: with 10, 12 and 15 ticked and 12 already
// on the manifest, rows are stored for 10 and 15 and the result is 3. So 0 means that nothing was
// ticked.
int TModuloNFe_MDFe::GravarLote(TFCadastroNFe_MDFe &Tela)
{
    TDMNFe_MDFe &dm = DMNFe();
    DataSet &vendas = dm.QListaLoockupVendas;
    DataSet &tab = dm.Tab;
    // The sales ticked, in the grid's order.
    QList<std::pair<int, QVariant>> marcadas;
    PercorreMarcados(vendas, u"marcador"_s, [&] {
        // The query's blank row has codvenda 0 and must not become a link. Sale and city are
        // copied out here, so the writing below does not depend on the grid's current row.
        const int venda = vendas.FieldByName(u"codvenda"_s).AsInteger();
        if (venda > 0)
            marcadas.append({venda, vendas.FieldByName(u"codcidade"_s).Value()});
    });
    if (marcadas.isEmpty())
        return 0;
    // The row appended by "Novo" is not stored: its key goes back when still the last drawn.
    if (tab.Active() && tab.State() == TDataSetState::Insert) {
        // Read before Cancel, which discards the row and the key with it.
        const QVariant chave = tab.FieldByName(CampoCodigo()).Value();
        tab.Cancel();
        tab.CancelUpdates();
        if (!chave.isNull())
            AtualizaSequencia(Tabela(), CampoCodigo(), chave.toLongLong());
    }
    Connection *conexao = tab.GetConnection();
    conexao->StartTransaction();
    try {
        // Read inside the transaction, then extended with each sale stored, so one set catches
        // both the links already there and repeats within the batch.
        QSet<int> presentes = VendasNoMDFe(conexao, Tela.CodigoPai);
        for (const auto &[venda, cidade] : marcadas) {
            if (presentes.contains(venda))
                continue;
            presentes.insert(venda);
            AbreTab(0, Tela.CodigoPai);
            tab.Append();
            tab.FieldByName(u"codmdfe"_s).SetAsInteger(Tela.CodigoPai);
            tab.FieldByName(u"codvenda"_s).SetAsInteger(venda);
            tab.FieldByName(u"codcidade"_s).SetValue(cidade);
            // An own NF-e keeps no key or amounts on the link: QLista takes the key from nfe
            // through the sale. The city is stored, though the list shows the customer's.
            tab.FieldByName(u"chaveacesso"_s).SetAsString(QString());
            for (const QString &valor : {u"valormercadoria"_s, u"valortotalnf"_s, u"pesobruto"_s})
                tab.FieldByName(valor).Clear();
            tab.Post();
            tab.ApplyUpdates();
        }
        conexao->Commit();
    } catch (...) {
        // The rollback undoes the rows already applied, and CancelUpdates drops what Tab still
        // holds, so a later try does not send the failed row again.
        ModuloCadastro::DesfazTransacao(conexao);
        tab.CancelUpdates();
        // The dialog stays open on a fresh row for another try.
        try {
            AbreTab(0, Tela.CodigoPai);
            tab.Append();
            tab.FieldByName(u"codmdfe"_s).SetAsInteger(Tela.CodigoPai);
        } catch (...) {
            // the failure of the batch is the one to report
        }
        // The inner handler has ended by now, so this rethrows the batch's own exception, even
        // when preparing the fresh row failed as well.
        throw;
    }
    return int(marcadas.size());
}

// Stores what the current mode holds and returns true only when it was stored. A batch goes
// through GravarLote; the two single modes are checked, completed with the fields the screen does
// not fill, and saved by GravaCadastro. On any refusal the dialog stays open with what was typed.
bool TModuloNFe_MDFe::Gravar(TFCadastroNFe_MDFe &Tela)
{
    bool gravou = false;
    ChamaRotinaModulo(
        Modulo(), Tabela(), u"Gravar"_s,
        [&] {
            // Asked first because DMNFe would otherwise be called with no data module, and so no
            // row, to save.
            if (!TemDM())
                return;
            TDMNFe_MDFe &dm = DMNFe();
            DataSet &tab = dm.Tab;
            const int modo = Tela.ModoAtual();
            // The batch skips the required-field and duplicate checks below: MarcaCampos marks no
            // field in this mode, and GravarLote passes over sales already linked.
            if (modo == TFCadastroNFe_MDFe::LoteNFePropria) {
                // The links and the totals under the manifest's lock, over the manifest as the
                // register had it.
                int gravadas = 0;
                // False means the manifest refused the write or the write failed, which
                // GravaNoManifesto has already told, so nothing more is said here.
                if (!cFuncoesModuloMDFe::GravaNoManifesto(Tela.CodigoPai, u"gravar"_s, [&] {
                        gravadas = GravarLote(Tela);
                        if (gravadas > 0)
                            cFuncoesModuloMDFe::AtualizaTotalMDFE();
                    }))
                    return;
                if (gravadas == 0) {
                    ExibeAlerta(u"Nenhuma NF-e selecionada."_s, TTipoAlerta::TAPressioneESC);
                    return;
                }
                gravou = true;
                // The dialog may have been opened without a calling list. The manifest's list is
                // ordered by codnfemdfe, so Last lands on the link with the highest code.
                if (Tela.ListaChamada && Tela.ListaChamada->GetDataSet()) {
                    DataSet &lista = *Tela.ListaChamada->GetDataSet();
                    lista.Refresh();
                    lista.Last();
                }
                Tela.Fecha(QDialog::Accepted);
                ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
                return;
            }
            if (!VerificaCamposObrigatorios(Tela))
                return;
            if (!VerificaRegistroExistente(Tabela(), CampoCodigo(), CampoPai(), Tela))
                return;
            if (modo == TFCadastroNFe_MDFe::NFeTerceiros) {
                // The field takes at most 44 characters, so a typed key that still has 44 after
                // trimming had no spaces around it.
                const QString chave = tab.FieldByName(u"chaveacesso"_s).AsString().trimmed();
                if (!ChaveNFeValida(chave)) {
                    ExibeAlerta(u"Chave de Acesso %1 inválida: confira os 44 dígitos da NF-e."_s.arg(chave),
                                TTipoAlerta::TAPressioneESC);
                    Tela.edtChaveAcesso->setFocus();
                    return;
                }
            }
            // The fields are written only while the row is being inserted or edited; in another
            // state Tab goes to GravaCadastro as it is.
            if (tab.State() == TDataSetState::Insert || tab.State() == TDataSetState::Edit) {
                if (modo == TFCadastroNFe_MDFe::NFePropria) {
                    const QVariant venda = tab.FieldByName(u"codvenda"_s).Value();
                    DataSet &vendas = dm.QListaLoockupVendas;
                    // Locate does two jobs: it proves that the sale is still on offer, and it puts
                    // the query on that sale's row, from which codcidade is read below.
                    if (!vendas.Active() || !vendas.Locate(u"codvenda"_s, venda))
                        throw Exception(u"A venda escolhida não está mais disponível."_s);
                    tab.FieldByName(u"chaveacesso"_s).SetAsString(QString());
                    for (const QString &valor : {u"valormercadoria"_s, u"valortotalnf"_s, u"pesobruto"_s})
                        tab.FieldByName(valor).Clear();
                    tab.FieldByName(u"codcidade"_s).SetValue(vendas.FieldByName(u"codcidade"_s).Value());
                } else {
                    // Without codvenda the row counts as another issuer's: QLista then shows the
                    // key stored on the row and joins the city on the row's own codcidade, which
                    // is why the city chosen on the screen is stored here.
                    tab.FieldByName(u"codvenda"_s).Clear();
                    tab.FieldByName(u"codcidade"_s).SetValue(Tela.dblCidadeDescarregamento->KeyValue());
                }
            }
            // Kept apart from GravaNoManifesto's result, which only says that the function ran:
            // GravaCadastro can still have declined. Both must be true before the dialog closes,
            // and the totals are touched only after a save.
            bool salvo = false;
            if (!cFuncoesModuloMDFe::GravaNoManifesto(Tela.CodigoPai, u"gravar"_s, [&] {
                    salvo = TCadastro::GravaCadastro(Tela.ListaChamada, Modulo(), Tabela(), tab, CampoCodigo(), &Tela,
                                                     false);
                    if (salvo)
                        cFuncoesModuloMDFe::AtualizaTotalMDFE();
                })
                || !salvo)
                return;
            gravou = true;
            Tela.Fecha(QDialog::Accepted);
            ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
        },
        false);
    return gravou;
}

namespace cFuncoesModuloNFe_MDFe {
// One module for the whole program, built on the first call.
TModuloNFe_MDFe &Modulo()
{
    static TModuloNFe_MDFe modulo;
    return modulo;
}
} // namespace cFuncoesModuloNFe_MDFe

// Builds the three pages and wires the handlers. The page order in the stack, the order of the
// radio buttons and the mode constants must agree, because one number serves as button id, page
// index and mode.
TFCadastroNFe_MDFe::TFCadastroNFe_MDFe(TModuloNFe_MDFe &Modulo) : TFCadastroFilho(Modulo, kModuloNFeMDFe)
{
    setObjectName(u"FCadastroNFe_MDFe"_s);
    TDMNFe_MDFe &dm = Modulo.DMNFe();
    DataSource *ds = DSTabela();
    // The data module owns this source; the read-only fields and the batch grid both follow its
    // current row.
    DataSource *vendas = &dm.DSListaLoockupVendas;
    auto *layout = new QVBoxLayout(PainelSuperior());
    layout->setContentsMargins(0, 0, 0, 0);

    RGInformarDocumentos = new QGroupBox(u" Informar Documentos "_s, PainelSuperior());
    RGInformarDocumentos->setObjectName(u"RGInformarDocumentos"_s);
    GrupoInformarDocumentos = new QButtonGroup(RGInformarDocumentos);
    auto *colunas = new QHBoxLayout(RGInformarDocumentos);
    const QString itens[] = {u"NF-e Própria"_s, u"NF-e Terceiros"_s, u"Lote NF-e Própria"_s};
    // The ids 0, 1 and 2 come from the order of the captions, so a new or moved caption needs its
    // page and its constant moved too.
    for (int i = 0; i < 3; ++i) {
        auto *botao = new QRadioButton(itens[i], RGInformarDocumentos);
        botao->setObjectName(u"RGInformarDocumentos%1"_s.arg(i));
        colunas->addWidget(botao);
        GrupoInformarDocumentos->addButton(botao, i);
    }
    GrupoInformarDocumentos->button(NFePropria)->setChecked(true);
    layout->addWidget(RGInformarDocumentos);

    PCDocumentos = new QStackedWidget(PainelSuperior());
    PCDocumentos->setObjectName(u"PCDocumentos"_s);
    layout->addWidget(PCDocumentos, 1);

    // own NF-e: the sale and, read-only, its data
    auto *propria = new QWidget;
    propria->setObjectName(u"TabNFePropria"_s);
    auto *paginaPropria = new QVBoxLayout(propria);
    paginaPropria->setContentsMargins(0, 2, 0, 0);
    paginaPropria->setSpacing(4);
    auto *linhasPropria = new QHBoxLayout;
    auto *esquerda = new QFormLayout;
    auto *direita = new QFormLayout;
    auto *chavePropria = new QFormLayout;
    linhasPropria->addLayout(esquerda, 1);
    linhasPropria->addLayout(direita, 1);
    paginaPropria->addLayout(linhasPropria);
    paginaPropria->addLayout(chavePropria);
    dblNumeroNF = CriaLookupCadastro(*esquerda, nullptr, ds, u"dblNumeroNF"_s, u"Número NF"_s, u"codvenda"_s);
    edtDataEmissao = EditLeituraNFe(*esquerda, vendas, u"edtDataEmissao"_s, u"Data Emissão"_s, u"dataemisao"_s);
    edtRazaoSocial =
        EditLeituraNFe(*esquerda, vendas, u"edtRazaoSocial"_s, u"Razão Sozial / Nome"_s, u"razaosocialnome"_s);
    edtCnpjCpf = EditLeituraNFe(*direita, vendas, u"edtCnpjCpf"_s, u"CNPJ / CPF"_s, u"cnpjcpf"_s);
    edtChaveNFe = EditLeituraNFe(*chavePropria, vendas, u"edtChaveNFe"_s, u"Chave de Acesso"_s, u"idnfe"_s);
    MostraChaveInteira(*edtChaveNFe);
    edtCidade = EditLeituraNFe(*direita, vendas, u"edtCidade"_s, u"Cidade"_s, u"nomecidade"_s);
    PCDocumentos->addWidget(propria);

    // another issuer's NF-e: what the user types
    auto *terceiros = new QWidget;
    terceiros->setObjectName(u"TabNFeTerceiros"_s);
    auto *paginaTerceiros = new QVBoxLayout(terceiros);
    paginaTerceiros->setContentsMargins(0, 2, 0, 0);
    paginaTerceiros->setSpacing(4);
    auto *chaveTerceiros = new QFormLayout;
    auto *linhasTerceiros = new QHBoxLayout;
    auto *esquerdaT = new QFormLayout;
    auto *direitaT = new QFormLayout;
    paginaTerceiros->addLayout(chaveTerceiros);
    paginaTerceiros->addLayout(linhasTerceiros);
    linhasTerceiros->addLayout(esquerdaT, 1);
    linhasTerceiros->addLayout(direitaT, 1);
    edtChaveAcesso = CriaEditCadastro(*chaveTerceiros, ds, u"edtChaveAcesso"_s, u"Chave de Acesso"_s, u"chaveacesso"_s,
                                      {false, true});
    edtChaveAcesso->setMaxLength(44);
    MostraChaveInteira(*edtChaveAcesso);
    edtValorMercadoria = CriaEditCadastro(*esquerdaT, ds, u"edtValorMercadoria"_s, u"Valor Mercadoria"_s,
                                          u"valormercadoria"_s, {false, true});
    edtValorTotalNF =
        CriaEditCadastro(*direitaT, ds, u"edtValorTotalNF"_s, u"Valor Total NF"_s, u"valortotalnf"_s, {false, true});
    edtPesoBruto = CriaEditCadastro(*direitaT, ds, u"edtPesoBruto"_s, u"Peso Bruto"_s, u"pesobruto"_s, {false, true});
    btnPesquisaCidade = new QPushButton(u"..."_s, terceiros);
    btnPesquisaCidade->setObjectName(u"btnPesquisaCidade"_s);
    // In a dialog a push button is auto-default, so Enter in a field could open the city search
    // instead of confirming.
    btnPesquisaCidade->setAutoDefault(false);
    dblCidadeDescarregamento = CriaLookupCadastro(*esquerdaT, btnPesquisaCidade, ds, u"dblCidadeDescarregamento"_s,
                                                  u"Cidade de Descarregamento"_s, u"codcidade"_s);
    PCDocumentos->addWidget(terceiros);

    // batch: the filter and the sales to tick
    auto *lote = new QWidget;
    lote->setObjectName(u"TabLoteNFe"_s);
    auto *linhasLote = new QVBoxLayout(lote);
    PainelFiltro = new TPainelFiltroDocumentos(u" Filtro Por Número NF "_s, u"Número NF-e"_s, lote);
    PainelFiltro->setObjectName(u"PainelFiltro"_s);
    linhasLote->addWidget(PainelFiltro);
    GradeLote = new TDBGridC(lote);
    GradeLote->setObjectName(u"GradeLote"_s);
    // The grid ticks rows through marcador, the same column GravarLote walks.
    GradeLote->_10UsaCampoMarcador = true;
    GradeLote->_11CampoMarcador = u"marcador"_s;
    GradeLote->SetDataSource(vendas);
    linhasLote->addWidget(GradeLote, 1);
    PCDocumentos->addWidget(lote);

    // idClicked comes from a user's click, not from setChecked; that is why SetModo calls the
    // handler itself.
    connect(GrupoInformarDocumentos, &QButtonGroup::idClicked, this, [this] {
        ExecutaHandler(kModuloNFeMDFe, u"RGInformarDocumentosClick"_s, [this] { RGInformarDocumentosClick(); });
    });
    connect(PainelFiltro, &TPainelFiltroDocumentos::Filtrar, this,
            [this] { ExecutaHandler(kModuloNFeMDFe, u"FiltraListaNF"_s, [this] { FiltraListaNF(); }); });
    connect(btnPesquisaCidade, &QPushButton::clicked, this, [this] {
        ExecutaHandler(kModuloNFeMDFe, u"btnPesquisaCidadeClick"_s, [this] { btnPesquisaCidadeClick(); });
    });
    // Matches the button checked above, so the marks are right even before the first click or
    // FormShow.
    MarcaCampos(true, false);
}

// The child widgets are deleted later, by the base class, so those bound to the data module's
// sales source are detached here first.
TFCadastroNFe_MDFe::~TFCadastroNFe_MDFe()
{
    GradeLote->SetDataSource(nullptr);
    for (TDBEditC *e : {edtDataEmissao, edtRazaoSocial, edtCnpjCpf, edtChaveNFe, edtCidade})
        e->SetDataSource(nullptr);
}

int TFCadastroNFe_MDFe::ModoAtual() const
{
    // Gives -1 when no button is checked, which the mode handler treats like the own NF-e.
    return GrupoInformarDocumentos->checkedId();
}

// Chooses a mode from code. A number without a button leaves the mode as it was, but the page and
// its marks are still applied again.
void TFCadastroNFe_MDFe::SetModo(int modo)
{
    if (QAbstractButton *botao = GrupoInformarDocumentos->button(modo))
        botao->setChecked(true);
    RGInformarDocumentosClick();
}

// The marks tell the checks in Gravar which fields to demand and which to test for duplicates.
// They have to follow the page shown, or the clerk would be asked for a field that is hidden.
void TFCadastroNFe_MDFe::MarcaCampos(bool propria, bool terceiros)
{
    dblNumeroNF->Set_01Obrigatorio(propria);
    dblNumeroNF->Set_04VerificaDuplicado(propria);
    edtChaveAcesso->Set_01Obrigatorio(terceiros);
    edtChaveAcesso->Set_04VerificaDuplicado(terceiros);
    for (TDBControleC *c : std::initializer_list<TDBControleC *>{edtValorMercadoria, edtValorTotalNF, edtPesoBruto,
                                                                 dblCidadeDescarregamento})
        c->Set_01Obrigatorio(terceiros);
}

void TFCadastroNFe_MDFe::FormShow()
{
    TFCadastroFilho::FormShow();
    // The mode comes before the lists: for an own NF-e it takes the batch filter off the sales, so
    // the combo is then filled with all of them, the blank row included.
    RGInformarDocumentosClick();
    static_cast<TModuloNFe_MDFe &>(ModuloFilho()).Lista(*dblNumeroNF);
    cFuncoesModuloCidade::Modulo().Lista(*dblCidadeDescarregamento);
}

// The result is not needed: Gravar closes the dialog itself when it stored, and otherwise leaves
// it open.
void TFCadastroNFe_MDFe::BtnConfirmarClick()
{
    TFCadastroBasicoPadrao::BtnConfirmarClick();
    static_cast<TModuloNFe_MDFe &>(ModuloFilho()).Gravar(*this);
}

void TFCadastroNFe_MDFe::RGInformarDocumentosClick()
{
    DataSet &vendas = static_cast<TModuloNFe_MDFe &>(ModuloFilho()).DMNFe().QListaLoockupVendas;
    switch (ModoAtual()) {
    case NFeTerceiros:
        PCDocumentos->setCurrentIndex(NFeTerceiros);
        MarcaCampos(false, true);
        break;
    case LoteNFePropria:
        // Each entry into the batch starts again from the current week, discarding the filter set
        // before.
        PainelFiltro->SemanaAtual(Hoje());
        FiltraListaNF();
        PCDocumentos->setCurrentIndex(LoteNFePropria);
        MarcaCampos(false, false);
        break;
    default:
        // Settles a tick still being edited before the filter changes under it.
        if (vendas.Active())
            vendas.CheckBrowseMode();
        vendas.SetFiltered(false);
        vendas.SetFilter(QString());
        PCDocumentos->setCurrentIndex(NFePropria);
        MarcaCampos(true, false);
        break;
    }
    // Last, because the size depends on the page now current.
    AjustaTamanho();
}

// The blank row is kept out of the batch whatever the panel says. An empty panel gives "codvenda >
// 0"; a panel text of "numeronf >= 10" would give "codvenda > 0 and numeronf >= 10".
QString TFCadastroNFe_MDFe::TextoFiltroLote() const
{
    const QString texto = PainelFiltro->TextoFiltro(u"dataemisao"_s, u"numeronf"_s, false).trimmed();
    return texto.isEmpty() ? u"codvenda > 0"_s : u"codvenda > 0 and "_s + texto;
}

// Closing and opening runs the select again, and it returns marcador as false, so ticks made under
// the previous filter are lost.
void TFCadastroNFe_MDFe::FiltraListaNF()
{
    DataSet &vendas = static_cast<TModuloNFe_MDFe &>(ModuloFilho()).DMNFe().QListaLoockupVendas;
    vendas.Close();
    vendas.SetFilter(TextoFiltroLote());
    vendas.SetFiltered(true);
    vendas.Open();
}

// Fits the window to the current mode and centres it on its screen. The layouts' size constraints
// are lifted first, since otherwise the large batch page would keep the window from shrinking back
// for the single modes.
void TFCadastroNFe_MDFe::AjustaTamanho()
{
    const bool lote = ModoAtual() == LoteNFePropria;
    if (QLayout *l = layout())
        l->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(0, 0);
    // Only the page shown asks for room; the mode's size grows when the fonts need more.
    for (int i = 0; i < PCDocumentos->count(); ++i) {
        const bool atual = i == PCDocumentos->currentIndex();
        // A page's layout would pin its minimum size once shown, hidden or not.
        if (QLayout *pagina = PCDocumentos->widget(i)->layout())
            pagina->setSizeConstraint(QLayout::SetNoConstraint);
        PCDocumentos->widget(i)->setMinimumSize(0, 0);
        // A stack takes its size from its largest page; a page with the Ignored policy no longer
        // counts, so the hidden ones do not stretch the window.
        PCDocumentos->widget(i)->setSizePolicy(atual ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                               atual ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    // Discards the cached sizes, so that minimumSizeHint below reflects the policies just set.
    if (QLayout *l = layout())
        l->invalidate();
    // The mode's size is a lower bound: in a single mode a hint of 620 x 190 gives 620 x 210, the
    // larger value on each side.
    resize(QSize(lote ? 789 : 590, lote ? 500 : 210).expandedTo(minimumSizeHint()));
    const QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen();
    if (tela) {
        const QRect area = tela->geometry();
        // Uses the frame after the resize. On a screen 1920 wide starting at x 0, a frame 590 wide
        // goes to 960 - 295 = 665; area.x() keeps it on its own screen when there are several.
        move(area.x() + area.width() / 2 - frameGeometry().width() / 2,
             area.y() + area.height() / 2 - frameGeometry().height() / 2);
    }
}

void TFCadastroNFe_MDFe::btnPesquisaCidadeClick()
{
    cFuncoesModuloCidade::Modulo().Pesquisa(*dblCidadeDescarregamento);
}

// Behaves as TFListaFilho does; only the object name is its own.
TFListaNFe_MDFe::TFListaNFe_MDFe(TModuloFilho &Modulo) : TFListaFilho(Modulo)
{
    setObjectName(u"FListaNFe_MDFe"_s);
}
