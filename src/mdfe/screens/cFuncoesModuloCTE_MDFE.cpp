/*
 * Lets the user tick CT-e in a dialog and stores each as a ctemdfe row of one manifest.
 * FiltraListaCTe fills QCTE with the CT-e that may be picked, the grid sets marcador on them, and
 * Gravar copies the ticked ones into plain records before it writes. GravaLinhas then locks and
 * checks each CT-e again, since the dialog's reading may be out of date by then. The dialog, the
 * list and the free functions share one module object and its data module, and the manifest's
 * totals are recomputed after rows are stored or deleted.
 */
#include "cFuncoesModuloCTE_MDFE.h"

#include "cFuncoesModuloMDFe.h"
#include "uFiltroDocumentosMDFe.h"

#include "DBGridC.h"

#include "Exception.h"
#include "db/Connection.h"
#include "uModulos.h"
#include "util/Respondedor.h"

#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
const QString kModuloCTE_MDFE = u"CT-e MDF-e"_s;
const QString kTabelaCTE_MDFE = u"ctemdfe"_s;

// One ticked CT-e, as it is copied into its row.
struct TCTeMarcado
{
    // Kept as QVariant so that a null in the query reaches the stored row as null. Two change name
    // on the way: valordacarga is stored as valortotalnf and codcidadedestino as codcidade.
    QVariant codcte, numerocte, chaveacesso, valordacarga, codcidadedestino;
};

class TModuloCTE_MDFE final : public TModuloFilho
{
public:
    using TModuloFilho::TModuloFilho;

    // Opens the dialog; no row is appended and there is no limit.
    void Novo(DataSource *ListaChamada, int CodigoPai) override
    {
        ChamaRotinaModulo(kModuloCTE_MDFE, kTabelaCTE_MDFE, u"Novo"_s, [&] {
            DM();
            if (CodigoPai > 0)
                cFuncoesModuloMDFe::ManifestoMostrado(CodigoPai);
            ChamaCadastro(ListaChamada, CodigoPai);
        });
    }
    // Rows are never altered.
    void Alterar(DataSource *, int) override
    {
        ChamaRotinaModulo(kModuloCTE_MDFE, kTabelaCTE_MDFE, u"Alterar"_s, [this] { DM(); });
    }

    // Appends one row per CT-e and writes them all in one transaction, each CT-e locked and
    // checked to be still free; throws, with nothing stored and nothing left pending, when any
    // fails.
    void GravaLinhas(int CodMdfe, const std::vector<TCTeMarcado> &Marcados)
    {
        // Tab is opened for the manifest before the transaction starts, so a failure to open it
        // leaves nothing to roll back.
        AbreTab(0, CodMdfe);
        DataSet &tab = DM().Tab;
        Connection *conexao = tab.GetConnection();
        conexao->StartTransaction();
        try {
            for (const TCTeMarcado &m : Marcados) {
                // The check comes before Append and inside the transaction, so the lock it takes
                // lasts until the new row is committed.
                VerificaCTeLivre(*conexao, m);
                tab.Append();
                tab.FieldByName(u"codcte"_s).SetValue(m.codcte);
                tab.FieldByName(u"codmdfe"_s).SetAsInteger(CodMdfe);
                tab.FieldByName(u"numerocte"_s).SetValue(m.numerocte);
                tab.FieldByName(u"chaveacesso"_s).SetValue(m.chaveacesso);
                tab.FieldByName(u"valortotalnf"_s).SetValue(m.valordacarga);
                tab.FieldByName(u"codcidade"_s).SetValue(m.codcidadedestino);
                tab.Post();
            }
            // Post in the loop only completes each row in the dataset. The rows are sent together
            // here, while the CT-e locks are still held, and Commit is reached only if this did
            // not throw.
            tab.ApplyUpdates();
            conexao->Commit();
        } catch (...) {
            // Clears the database first, then the dataset. If the third of three CT-e fails its
            // check, two rows are posted and no Append is open: the state is Browse, Cancel is
            // skipped and CancelUpdates drops the two. If a field or Post fails instead, the
            // half-filled row needs Cancel first. The rethrow keeps Gravar from taking this as
            // success.
            ModuloCadastro::DesfazTransacao(conexao);
            if (tab.State() != TDataSetState::Browse)
                tab.Cancel();
            tab.CancelUpdates();
            throw;
        }
    }

private:
    // Locks the CT-e until the transaction ends; throws when it is gone or another manifest
    // that is not cancelled took it after the dialog read it.
    static void VerificaCTeLivre(Connection &Conexao, const TCTeMarcado &CTe)
    {
        // Two users who pick the same CT-e queue on this row lock: the second waits here until the
        // first transaction ends, and only then counts the links. Without the lock both could
        // count zero and both store it.
        Query q(&Conexao);
        q.SetSQL(u"select c.codcte from cte c where c.codcte = :codcte for update"_s);
        q.ParamByName(u"codcte"_s).SetAsInteger(CTe.codcte.toInt());
        q.Open();
        if (q.IsEmpty())
            throw Exception(u"O CT-e %1 não existe mais."_s.arg(CTe.numerocte.toString()));
        // Closing the query to reuse it does not release the lock, which belongs to the
        // transaction.
        q.Close();
        // A manifest without an xmlmdfe row has a null status, which coalesce turns into a value
        // other than 'Cancelado', so its link counts as taken. No manifest is exempt: a CT-e
        // already linked to this one is refused too. The same condition stands in the QCTE query
        // and the two must change together, or the dialog would offer CT-e that are refused here.
        q.SetSQL(u"select count(*) from ctemdfe nm left join xmlmdfe xm on xm.codmdfe=nm.codmdfe "
                 "where nm.codcte = :codcte and nm.codmdfe > 0 and coalesce(xm.status, '') <> 'Cancelado'"_s);
        q.ParamByName(u"codcte"_s).SetAsInteger(CTe.codcte.toInt());
        q.Open();
        if (q.FieldAt(0).AsInteger() > 0)
            throw Exception(u"O CT-e %1 já está em outro MDF-e."_s.arg(CTe.numerocte.toString()));
    }
};

TModuloCTE_MDFE &ModuloCTe()
{
    // The cast holds because Modulo() returns its one static object, which is of this type.
    return static_cast<TModuloCTE_MDFE &>(cFuncoesModuloCTE_MDFE::Modulo());
}

TDMCTE_MDFE &DMCTe()
{
    // The cast holds because CriaDM in the descriptor creates a TDMCTE_MDFE.
    return static_cast<TDMCTE_MDFE &>(ModuloCTe().DM());
}

// The manifest behind the list's DSPai, null without one.
DataSet *ManifestoDaListaCTe()
{
    TFListaFilho *lista = ModuloCTe().Lista();
    DataSource *pai = lista ? lista->DSPai.data() : nullptr;
    DataSet *ds = pai ? pai->GetDataSet() : nullptr;
    // A closed or empty dataset counts as no manifest, so callers may read fields from a non-null
    // result without further checks.
    return ds && ds->Active() && !ds->IsEmpty() ? ds : nullptr;
}

// The manifest's unloading state: from DSPai's record, else from the stored row.
QString UFDescarregamentoCTe(int CodMdfe)
{
    // The record on screen comes first because it may hold a state that is not in the database
    // yet, as with a manifest still being inserted.
    if (DataSet *mdfe = ManifestoDaListaCTe())
        return mdfe->FieldByName(u"localdedescarregamento"_s).AsString().trimmed();
    Query q(DMCTe().QCTE.GetConnection());
    q.SetSQL(u"select localdedescarregamento from mdfe where codmdfe = :codmdfe"_s);
    q.ParamByName(u"codmdfe"_s).SetAsInteger(CodMdfe);
    q.Open();
    // A manifest that is not found gives an empty string, which FiltraListaCTe turns into an empty
    // list.
    return q.IsEmpty() ? QString() : q.FieldAt(0).AsString().trimmed();
}

std::vector<TCTeMarcado> CTeMarcados(DataSet &cte)
{
    std::vector<TCTeMarcado> marcados;
    PercorreMarcados(cte, u"marcador"_s, [&] {
        // A CT-e listed twice (two status rows) is stored once.
        const QVariant codcte = cte.FieldByName(u"codcte"_s).Value();
        // For a CT-e with two xmlcte rows, both ticked, the first one met is kept together with
        // its chaveacesso, and the second is skipped.
        if (std::any_of(marcados.begin(), marcados.end(), [&](const TCTeMarcado &m) { return m.codcte == codcte; }))
            return;
        marcados.push_back({codcte, cte.FieldByName(u"numerocte"_s).Value(), cte.FieldByName(u"chaveacesso"_s).Value(),
                            cte.FieldByName(u"valordacarga"_s).Value(),
                            cte.FieldByName(u"codcidadedestino"_s).Value()});
    });
    return marcados;
}

void AtualizaTotaisCTe(int)
{
    // AposExcluir passes an int that is not needed here: the totals are recomputed as a whole.
    cFuncoesModuloMDFe::AtualizaTotalMDFE();
}
} // namespace

TDMCTE_MDFE::TDMCTE_MDFE(Connection *conexao) : TDMFilho(conexao), QCTE(conexao)
{
    DSCTE.SetDataSet(&QCTE);
    // Tab reads ctemdfe alone because it is the dataset that gets written. The city name and state
    // are joined only in QLista.
    Tab.SetSQL(u"select cm.codctemdfe, cm.codcte, cm.codmdfe, cm.numerocte, cm.chaveacesso, cm.valortotalnf, "
               "cm.codcidade from ctemdfe cm where cm.codctemdfe = :codctemdfe and cm.codmdfe = :codmdfe"_s);
    // The inner join means a row whose codcidade has no match in cidade does not appear in the
    // list.
    QLista.SetSQL(u"select cm.codctemdfe, cm.codcte, cm.codmdfe, cm.numerocte, cm.chaveacesso, cm.valortotalnf, "
                  "cm.codcidade, cid.nomecidade, cid.uf from ctemdfe cm "
                  "inner join cidade cid on cid.codcidade=cm.codcidade "
                  "where cm.codmdfe = :codmdfe order by cm.codctemdfe"_s);
    for (DataSet *q : {&Tab, &QLista}) {
        q->SetUpdatingTable(kTabelaCTE_MDFE);
        q->SetKeyFields(u"codctemdfe"_s);
    }
    const std::pair<QString, QString> colunasLista[] = {{u"numerocte"_s, u"Número CT-e"_s},
                                                        {u"chaveacesso"_s, u"Chave de Acesso"_s},
                                                        {u"valortotalnf"_s, u"Valor Total NF"_s},
                                                        {u"nomecidade"_s, u"Cidade"_s},
                                                        {u"uf"_s, u"UF"_s}};
    ColunasSoLeitura(QLista, colunasLista);
    QLista.FieldOptions(u"valortotalnf"_s).currency = true;
    for (const QString &campo : {u"codctemdfe"_s, u"codcte"_s, u"codmdfe"_s, u"codcidade"_s})
        QLista.FieldOptions(campo).visible = false;

    // A CT-e is in use while a manifest that is not cancelled holds it.
    QCTE.SetSQL(u"select false as marcador, c.codcte, c.numerocte, c.datahoraemissao, c.valordacarga, "
                "cd.codcidade as codcidadedestino, cd.nomecidade as cidadedestino, cd.uf as ufdestino, "
                "xc.status, xc.chaveacesso from cte c "
                "inner join cidade cd on cd.codcidade=c.codcidadefimprestacao "
                "inner join xmlcte xc on xc.codcte=c.codcte "
                "where xc.status = 'Transmitida' and upper(cd.uf) = upper(:uf) "
                "and not exists (select 1 from ctemdfe nm left join xmlmdfe xm on xm.codmdfe=nm.codmdfe "
                "where nm.codcte = c.codcte and nm.codmdfe > 0 and coalesce(xm.status, '') <> 'Cancelado') "
                "order by c.numerocte, c.codcte"_s);
    // codcte can repeat in this result, because the join with xmlcte gives one line per status
    // row. CTeMarcados removes the repeats.
    QCTE.SetKeyFields(u"codcte"_s);
    const std::pair<QString, QString> colunasCTe[] = {{u"marcador"_s, u"."_s},
                                                      {u"numerocte"_s, u"Nº CT-e"_s},
                                                      {u"datahoraemissao"_s, u"Data Emissão"_s},
                                                      {u"valordacarga"_s, u"Valor da Carga"_s},
                                                      {u"cidadedestino"_s, u"Cidade Destino"_s},
                                                      {u"ufdestino"_s, u"UF"_s},
                                                      {u"chaveacesso"_s, u"Chave de Acesso CT-e"_s}};
    ColunasSoLeitura(QCTE, colunasCTe);
    // Has to follow ColunasSoLeitura, which covers marcador as well; left read-only, the column
    // could not be ticked. The ticks live only in the dataset: marcador is a constant in the
    // select and belongs to no table.
    QCTE.FieldOptions(u"marcador"_s).readOnly = false;
    QCTE.FieldOptions(u"valordacarga"_s).currency = true;
    // Hidden, yet needed: CTeMarcados reads codcte and codcidadedestino from these columns.
    for (const QString &campo : {u"codcte"_s, u"status"_s, u"codcidadedestino"_s}) {
        TFieldOptions &o = QCTE.FieldOptions(campo);
        o.visible = false;
        o.readOnly = true;
    }
}

TDMCTE_MDFE::~TDMCTE_MDFE()
{
    // Unlinks the source from QCTE while both members still exist, before their own destruction
    // begins.
    DSCTE.SetDataSet(nullptr);
}

TFCadastroCTE_MDFE::TFCadastroCTE_MDFE(TModuloFilho &Modulo) : TFCadastroFilho(Modulo, kModuloCTE_MDFE)
{
    setObjectName(u"FCadastroCTE_MDFE"_s);
    resize(789, 500);
    auto *layout = new QVBoxLayout(PainelSuperior());
    PainelFiltro = new TPainelFiltroDocumentos(u" Filtro Por Número CT-e "_s, u"Número CT-e"_s, PainelSuperior());
    layout->addWidget(PainelFiltro);
    DBGCTe = new TDBGridC(PainelSuperior());
    DBGCTe->setObjectName(u"DBGCTe"_s);
    // The grid shows the data module's own DSCTE, which this form does not own, hence the
    // unlinking in the destructor.
    DBGCTe->SetDataSource(&static_cast<TDMCTE_MDFE &>(Modulo.DM()).DSCTE);
    DBGCTe->_01OrdenaPorTitulo = false;
    DBGCTe->_10UsaCampoMarcador = true;
    // Must be the name of the boolean column in the QCTE select, the same one CTeMarcados walks.
    DBGCTe->_11CampoMarcador = u"marcador"_s;
    layout->addWidget(DBGCTe, 1);
    connect(PainelFiltro, &TPainelFiltroDocumentos::Filtrar, this, [this] {
        ExecutaHandler(kModuloCTE_MDFE, u"btnFiltroClick"_s, [this] { cFuncoesModuloCTE_MDFE::FiltraListaCTe(*this); });
    });
}

TFCadastroCTE_MDFE::~TFCadastroCTE_MDFE()
{
    // The grid is a child widget and is destroyed only after this body has run, so it is cut loose
    // from the data module's source first.
    DBGCTe->SetDataSource(nullptr);
}

void TFCadastroCTE_MDFE::FormShow()
{
    TFCadastroFilho::FormShow();
    // The dates must be set before the filter call, which reads them from the panel.
    PainelFiltro->SemanaAtual();
    cFuncoesModuloCTE_MDFE::FiltraListaCTe(*this);
}

void TFCadastroCTE_MDFE::BtnConfirmarClick()
{
    TFCadastroBasicoPadrao::BtnConfirmarClick();
    // The result can be ignored: Gravar closes the dialog itself on success and leaves it open
    // otherwise, with the ticks still there for another try.
    cFuncoesModuloCTE_MDFE::Gravar(*this);
}

void TFCadastroCTE_MDFE::BtnCancelarClick()
{
    TFCadastroBasicoPadrao::BtnCancelarClick();
    cFuncoesModuloCTE_MDFE::Cancelar(*this);
}

TFListaCTE_MDFE::TFListaCTE_MDFE(TModuloFilho &Modulo) : TFListaFilho(Modulo)
{
    setObjectName(u"FListaCTE_MDFE"_s);
}

namespace cFuncoesModuloCTE_MDFE {
TModuloFilho &Modulo()
{
    static TModuloCTE_MDFE modulo([] {
        TDescritorFilho d;
        d.Modulo = kModuloCTE_MDFE;
        d.Tabela = kTabelaCTE_MDFE;
        d.CampoCodigo = u"codctemdfe"_s;
        d.CampoPai = u"codmdfe"_s;
        d.CriaDM = [](Connection *c) { return std::make_unique<TDMCTE_MDFE>(c); };
        d.CriaCadastro = [](TModuloFilho &m) { return std::make_unique<TFCadastroCTE_MDFE>(m); };
        d.CriaLista = [](TModuloFilho &m) { return std::make_unique<TFListaCTE_MDFE>(m); };
        // Deleting a row changes the totals as much as adding one. The adding side is handled in
        // Gravar.
        d.AposExcluir = AtualizaTotaisCTe;
        // Goes together with the Alterar override, which opens no form.
        d.SemAlteracao = true;
        return d;
    }());
    return modulo;
}

void FiltraListaCTe(TFCadastroCTE_MDFE &Tela)
{
    ChamaRotinaModulo(
        kModuloCTE_MDFE, kTabelaCTE_MDFE, u"FiltraListaCTe"_s,
        [&] {
            DataSet &cte = DMCTe().QCTE;
            // Reopening selects marcador as false again, so ticks made before a new search are
            // lost.
            cte.Close();
            const QString uf = UFDescarregamentoCTe(Tela.CodigoPai);
            // With a null parameter, upper(:uf) is null and the comparison with the city's state
            // is not true for any row.
            Param &parametro = cte.ParamByName(u"uf"_s);
            // No unloading state: none matches.
            if (uf.isEmpty())
                parametro.SetNull(FieldType::String);
            else
                parametro.SetAsString(uf);
            // The panel's dates and number go in as a dataset filter, so the SQL stays the same
            // for every search and only uf varies.
            cte.SetFilter(Tela.PainelFiltro->TextoFiltro(u"datahoraemissao"_s, u"numerocte"_s, true));
            cte.SetFiltered(true);
            cte.Open();
        },
        false);
}

bool Gravar(TFCadastroCTE_MDFE &Tela)
{
    bool gravou = false;
    ChamaRotinaModulo(
        kModuloCTE_MDFE, kTabelaCTE_MDFE, u"Gravar"_s,
        [&] {
            // The ticked rows are copied out before anything is written, so the later steps no
            // longer depend on the state of QCTE.
            const std::vector<TCTeMarcado> marcados = CTeMarcados(DMCTe().QCTE);
            if (marcados.empty()) {
                ExibeAlerta(u"Nenhum CT-e selecionado."_s, TTipoAlerta::TAPressioneESC);
                return;
            }
            DataSet *mdfe = ManifestoDaListaCTe();
            // The links need the key of a stored manifest, so one still being inserted is written
            // before its code is read below.
            if (mdfe && mdfe->State() == TDataSetState::Insert)
                mdfe->ApplyUpdates();
            // Without a usable record in the register, the code the dialog was opened with is
            // used. Zero or less means there is no manifest to link to, and the exception stops
            // the save before any row is appended.
            const int codmdfe = mdfe ? mdfe->FieldByName(u"codmdfe"_s).AsInteger() : Tela.CodigoPai;
            if (codmdfe <= 0)
                throw Exception(u"O MDF-e não foi gravado."_s);
            // The links and the totals under the manifest's lock, over the manifest as the register had it.
            if (!cFuncoesModuloMDFe::GravaNoManifesto(codmdfe, u"gravar"_s, [&] {
                    // The links go in first because the totals are worked out from them.
                    ModuloCTe().GravaLinhas(codmdfe, marcados);
                    cFuncoesModuloMDFe::AtualizaTotalMDFE();
                }))
                return;
            gravou = true;
            // Tela is still read below for ListaChamada, so Fecha may close the form but must not
            // destroy it.
            Tela.Fecha(QDialog::Accepted);
            ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
            if (DataSet *lista = Tela.ListaChamada ? Tela.ListaChamada->GetDataSet() : nullptr;
                lista && lista->Active())
                lista->Refresh();
        },
        false);
    return gravou;
}

void Cancelar(TFCadastroCTE_MDFE &Tela)
{
    Tela.Fecha();
}
} // namespace cFuncoesModuloCTE_MDFE
