/*
 * Gives the program's database screens their shared services: checks before a save, change
 * history, saved grid layouts, list filtering and handing a searched record back to a control. The
 * functions work through the datasets of DMConexao and reuse the same queries, so a result must be
 * read before another call runs its query again. Layouts go in two steps: the form's row is opened
 * first, and its key then selects each grid's row. Many entry points catch and log their
 * exceptions through Registra, the checks then answering false; the history functions, EditarLista
 * and PreencheListaColunas let theirs reach the caller.
 */
#include "UFuncoesFormulariosPadrao.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "DBMemoC.h"
#include "uEditarLista.h"
#include "uTelaPadrao.h"

#include "Exception.h"
#include "db/DataSource.h"
#include "uDMConexao.h"
#include "uLiberaMemoria.h"
#include "uModulos.h"
#include "util/FusoHorario.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {
const QString kModulo = u"FuncoesFormularioPadrao"_s;
const QString kModuloU = u"UFuncoesFormularioPadrao"_s;

// Must be called inside a catch block: the message comes from std::current_exception, which holds
// nothing outside one.
void Registra(const QString &modulo, const QString &tabela, const QString &funcao)
{
    GravaLogErro(modulo, tabela, funcao, MensagemExcecao(std::current_exception()), true, false);
}

TDMConexao &Conexao()
{
    // A missing connection module becomes an Exception that callers can log, instead of a null
    // dereference.
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    return *DMConexao;
}

// Table, column and sequence names go into SQL as they stand: only plain identifiers.
const QString &Identificador(const QString &nome)
{
    // One dot is let through, for a schema prefix: "cliente" and "public.cliente" pass, while
    // "cliente c", "1cliente" and an empty name throw.
    static const QRegularExpression valido(u"^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"_s);
    if (!valido.match(nome).hasMatch())
        throw Exception(u"Nome inválido para o banco de dados: \"%1\"."_s.arg(nome));
    return nome;
}

// The data-aware control behind a component, with its widget; nullptr when it is none of
// those the checks read.
std::pair<TDBControleC *, QWidget *> Controle(QObject *o)
{
    // Both pointers lead to the same object: its TDBControleC part answers the checks and its
    // QWidget part takes the focus.
    if (auto *c = qobject_cast<TDBEditC *>(o))
        return {c, c};
    if (auto *c = qobject_cast<TDBMemoC *>(o))
        return {c, c};
    if (auto *c = qobject_cast<TDBComboBoxC *>(o))
        return {c, c};
    if (auto *c = qobject_cast<TDBLookupComboBoxC *>(o))
        return {c, c};
    return {nullptr, nullptr};
}

// Both states also depend on the ancestors, so a control on a tab that is not in front fails here
// until MostraPaginaDoControle has shown it.
bool PodeFocar(const QWidget *w)
{
    return w && w->isEnabled() && w->isVisible();
}

// Brings forward every tab or page that holds the control, outermost last.
void MostraPaginaDoControle(QWidget *w)
{
    for (QWidget *pagina = w; pagina && pagina->parentWidget(); pagina = pagina->parentWidget()) {
        // A QTabWidget keeps its pages in a QStackedWidget of its own, so the tab widget is the
        // page's grandparent. The change then goes through the tab widget, so that its tab bar
        // follows the page; a plain stack is switched directly.
        auto *pilha = qobject_cast<QStackedWidget *>(pagina->parentWidget());
        if (!pilha)
            continue;
        if (auto *abas = qobject_cast<QTabWidget *>(pilha->parentWidget()))
            abas->setCurrentWidget(pagina);
        else
            pilha->setCurrentWidget(pagina);
    }
}

// Fields whose values must not reach an audit row.
bool CampoSecreto(const QString &nome)
{
    // The name only has to contain one of the words, in any letter case: "SenhaEmail" matches as
    // well as "senha".
    static const QRegularExpression secreto(u"senha|password|passwd|token|secret|segredo"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return secreto.match(nome).hasMatch();
}

QString TextoAuditoria(const TField &campo, const QVariant &valor)
{
    // The mask has a fixed length, so the history tells that the field is there or changed, but
    // not how long its value is.
    if (CampoSecreto(campo.FieldName()))
        return u"********"_s;
    return campo.TextoDe(valor);
}

bool Mudou(const QVariant &antes, const QVariant &depois)
{
    // Null is compared on its own: null to null is no change, null to a value is one, and only two
    // non-null values are compared with each other.
    if (antes.isNull() || depois.isNull())
        return antes.isNull() != depois.isNull();
    return antes != depois;
}

// Grids of a window depth-first, not entering embedded screens.
void Grids(const QObject &pai, QList<TDBGridC *> &grids)
{
    for (QObject *filho : pai.children()) {
        if (auto *g = qobject_cast<TDBGridC *>(filho))
            grids.append(g);
        if (!qobject_cast<TTelaPadrao *>(filho))
            Grids(*filho, grids);
    }
}

DataSet &AbreConfiguracaoFormulario(const QString &formulario)
{
    // The row is looked up by the logged employee and the form name. The reference returned is
    // always to this same dataset, so a second call also changes what an earlier caller sees
    // through it.
    DataSet &q = Conexao().QConfiguracaoFormulario;
    q.Close();
    q.ParamByName(u"codfuncionario"_s)
        .SetAsInteger(Conexao().QFuncionarioLogado.FieldByName(u"codfuncionario"_s).AsInteger());
    q.ParamByName(u"formulario"_s).SetAsString(formulario);
    q.Open();
    return q;
}

DataSet &AbreListasFormulario(const QString &lista)
{
    // The key comes from the row QConfiguracaoFormulario now rests on, so
    // AbreConfiguracaoFormulario must have run and found or stored a row before this.
    DataSet &q = Conexao().QListasFormulario;
    q.Close();
    q.ParamByName(u"codconfiguracaoformulario"_s)
        .SetAsInteger(Conexao().QConfiguracaoFormulario.FieldByName(u"codconfiguracaoformulario"_s).AsInteger());
    q.ParamByName(u"nomelista"_s).SetAsString(lista);
    q.Open();
    return q;
}

QString Aspas(const QString &texto)
{
    // A quote inside the text is doubled, as SQL needs: d'ouro becomes 'd''ouro'.
    return u'\'' + QString(texto).replace(u'\'', u"''"_s) + u'\'';
}

QString Como(const QString &campo, const QString &texto)
{
    return campo + u" like"_s + Aspas(u'%' + texto + u'%');
}

// The words of an advanced search: split at blanks and "*", "|" quoting a word with blanks.
QStringList Palavras(const QString &texto)
{
    QStringList palavras;
    QString atual;
    bool entreBarras = false;
    // For instance, ana*silva |rio claro| gives "ana", "silva" and "rio claro". Separators in a
    // row add no empty word, and a bar left open takes in the rest of the text, blanks and stars
    // included.
    for (const QChar c : texto) {
        if (c == u'|') {
            entreBarras = !entreBarras;
        } else if (!entreBarras && (c == u' ' || c == u'*')) {
            if (!atual.isEmpty())
                palavras.append(atual);
            atual.clear();
        } else {
            atual.append(c);
        }
    }
    if (!atual.isEmpty())
        palavras.append(atual);
    return palavras;
}

void RestauraColunas(TDBGridC &grid)
{
    grid.RebuildColumns();
    std::vector<TColumn> colunas = grid.Columns();
    DataSet *ds = grid.Modelo()->DataSetAberto();
    for (TColumn &c : colunas) {
        const TField *campo = ds ? ds->FindField(c.FieldName) : nullptr;
        // A caption equal to the field name marks a column without a title of its own: it stays
        // hidden, and EditarLista does not offer it either. The others follow the visibility of
        // their field.
        c.Visible = c.Caption != c.FieldName && campo && campo->Visible();
    }
    grid.SetColumns(std::move(colunas));
    QFont fonte = grid.font();
    fonte.setPointSize(8);
    AplicaEstilo(fonte, TFontStyles{});
    grid.setFont(fonte);
}
} // namespace

bool VerificaCamposObrigatorios(TTelaPadrao &Tela)
{
    try {
        // A DSTabela in neither insert nor edit state answers false without an alert. A screen
        // without that component goes on to the checks.
        if (auto *fonte = Tela.Componente<DataSource>(u"DSTabela"_s)) {
            const TDataSetState estado = fonte->State();
            if (estado != TDataSetState::Insert && estado != TDataSetState::Edit)
                return false;
        }
        for (QObject *o : Tela.Componentes()) {
            auto [controle, widget] = Controle(o);
            // The first empty required control ends the loop, so the user gets one alert at a
            // time, in the order of Componentes.
            if (!controle || !controle->_01Obrigatorio() || !controle->TextoInformado().isEmpty())
                continue;
            if (QLabel *titulo = controle->_02Titulo())
                ExibeAlerta(titulo->text() + u" Não Informado"_s, TTipoAlerta::TAPressioneESC);
            else
                ExibeAlerta(u"Verifique Os Campos Em Negrito!"_s, TTipoAlerta::TAPressioneESC);
            // The page must come forward before the focus is tried, because PodeFocar refuses a
            // parent that is not visible.
            MostraPaginaDoControle(widget);
            if (PodeFocar(widget->parentWidget()))
                widget->setFocus();
            return false;
        }
        return true;
    } catch (...) {
        Registra(kModuloU, QString(), u"VerificaCamposObrigatorios"_s);
        return false;
    }
}

bool VerificaRegistroExistente(const QString &Tabela, const QString &CampoCodigo, const QString &CampoFiltro,
                               TTelaPadrao &Tela)
{
    try {
        for (QObject *o : Tela.Componentes()) {
            const TField *valor = nullptr;
            QWidget *widget = nullptr;
            // Only filled controls marked for the duplicate check are tested. An edit goes on to
            // the test after this block, while a lookup runs its own, since its value and its
            // record sit in different datasets.
            if (auto *edit = qobject_cast<TDBEditC *>(o);
                edit && edit->_04VerificaDuplicado() && !edit->text().isEmpty()) {
                valor = edit->Field();
                widget = edit;
            } else if (auto *lookup = qobject_cast<TDBLookupComboBoxC *>(o);
                       lookup && lookup->_04VerificaDuplicado() && !lookup->currentText().isEmpty()) {
                // The list rests on the chosen row: its key is the value.
                DataSet *lista = lookup->ListSource() ? lookup->ListSource()->GetDataSet() : nullptr;
                // Without a list dataset or a bound field there is no value or no record to
                // compare, so the lookup is passed over.
                if (!lista || !lookup->Field())
                    continue;
                // TestaCampoDuplicado takes the column name from this field, so KeyField must bear
                // the name of the column in Tabela.
                valor = &lista->FieldByName(lookup->KeyField());
                widget = lookup;
                DataSet &ds = lookup->Field()->GetDataSet();
                // The key and the filter come from the record being edited, not from the list
                // dataset that valor belongs to.
                const TField &codigo = ds.FieldByName(CampoCodigo);
                const TField *filtro = CampoFiltro.isEmpty() ? nullptr : &ds.FieldByName(CampoFiltro);
                // The value compared is the list row's key, under the bound field's name.
                if (!TestaCampoDuplicado(Tabela, filtro, codigo, *valor)) {
                    if (PodeFocar(widget->parentWidget()) && PodeFocar(widget))
                        widget->setFocus();
                    return false;
                }
                continue;
            }
            if (!valor)
                continue;
            DataSet &ds = valor->GetDataSet();
            const TField &codigo = ds.FieldByName(CampoCodigo);
            const TField *filtro = CampoFiltro.isEmpty() ? nullptr : &ds.FieldByName(CampoFiltro);
            if (!TestaCampoDuplicado(Tabela, filtro, codigo, *valor)) {
                if (PodeFocar(widget->parentWidget()) && PodeFocar(widget))
                    widget->setFocus();
                return false;
            }
        }
        return true;
    } catch (...) {
        Registra(kModulo, Tabela, u"VerificaRegistroExistente"_s);
        return false;
    }
}

// True means that no other row holds the value. A failure is logged and answers false, so to the
// caller an error counts like a duplicate.
bool TestaCampoDuplicado(const QString &Tabela, const TField *CampoFiltro, const TField &CampoCodigo,
                         const TField &CampoValor)
{
    try {
        const QString nomeValor = Identificador(CampoValor.FieldName());
        const QString nomeCodigo = Identificador(CampoCodigo.FieldName());
        const QString classe = CampoValor.ClassName();
        // For a text field nome in cliente, an existing codcliente and the filter codempresa, the
        // result is: select codcliente from cliente where UPPER(nome) = UPPER(:p_valor) and
        // codcliente <> :p_codigo and codempresa = :p_filtro order by codcliente. Excluding the
        // record's own key keeps it from being its own duplicate.
        QString sql = u"select "_s + nomeCodigo + u" from "_s + Identificador(Tabela) + u" where "_s;
        if (classe == u"TStringField"_s || classe == u"TMemoField"_s)
            sql += u"UPPER("_s + nomeValor + u") = UPPER(:p_valor)"_s;
        else
            sql += nomeValor + u" = :p_valor"_s;
        // A record without a key yet is compared with every row.
        if (!CampoCodigo.IsNull())
            sql += u" and "_s + nomeCodigo + u" <> :p_codigo"_s;
        if (CampoFiltro)
            sql += u" and "_s + Identificador(CampoFiltro->FieldName()) + u" = :p_filtro"_s;
        sql += u" order by "_s + nomeCodigo;

        Query &q = Conexao().QExecutaComando;
        q.Close();
        q.SetSQL(sql);
        auto liga = [&q](const QString &nome, const TField &campo) {
            Param &p = q.ParamByName(nome);
            p.SetDataType(campo.DataType() == FieldType::Memo ? FieldType::String : campo.DataType());
            p.SetValue(campo.Value());
        };
        liga(u"p_valor"_s, CampoValor);
        // These conditions must mirror the ones that built the text: a parameter exists only when
        // its clause was added.
        if (!CampoCodigo.IsNull())
            liga(u"p_codigo"_s, CampoCodigo);
        if (CampoFiltro)
            liga(u"p_filtro"_s, *CampoFiltro);
        q.Open();
        if (q.IsEmpty())
            return true;
        // The rows come in key order, so the alert names the first key that already holds the
        // value.
        ExibeAlerta(CampoValor.DisplayLabel() + u' ' + CampoValor.AsString() + u" já Informado no "_s
                        + CampoCodigo.DisplayLabel() + u' ' + q.FieldAt(0).AsString(),
                    TTipoAlerta::TAPressioneESC);
        return false;
    } catch (...) {
        Registra(kModulo, Tabela, u"TestaCampoDuplicado"_s);
        return false;
    }
}

// Reads the row the dataset rests on and takes the earlier values from OldValue, so it must run
// while those are still there. An empty result means an alteration in which no listed field
// changed; an insertion or deletion always gives a text.
QString RelatorioHistorico(DataSet &Tabela, const QString &Modulo, const QString &NomeTabela, int Codigo, int Sequencia,
                           TTipoAlteracao Tipo)
{
    QStringList corpo;
    const QString hifens(29, u'-');
    for (int i = 0; i < Tabela.FieldCount(); ++i) {
        const TField &campo = Tabela.FieldAt(i);
        // Only this class is left out; a memo has another class name and is still listed.
        if (campo.ClassName() == u"TBlobField"_s)
            continue;
        if (Tipo == TTipoAlteracao::Alteracao) {
            const QVariant antes = campo.OldValue();
            const QVariant depois = campo.Value();
            if (!Mudou(antes, depois))
                continue;
            corpo << u"Campo......: "_s + campo.DisplayLabel() << u"-Anterior..: "_s + TextoAuditoria(campo, antes)
                  << u"-Novo......: "_s + TextoAuditoria(campo, depois) << hifens;
        } else {
            corpo << u"Campo..: "_s + campo.DisplayLabel() << u".......: "_s + TextoAuditoria(campo, campo.Value())
                  << hifens;
        }
    }
    if (Tipo == TTipoAlteracao::Alteracao && corpo.isEmpty())
        return {};

    const DataSet &logado = Conexao().QFuncionarioLogado;
    QStringList linhas{
        u"Nome Funcionario.......: "_s + logado.FieldByName(u"nomefuncionario"_s).AsString(),
        u"Data / Hora Alteração..: "_s + AgoraDoPrograma().ToDateTime().toString(u"dd/MM/yyyy HH:mm:ss"_s),
        u"Modulo.................: "_s + Modulo,
        u"Tabela Banco...........: "_s + NomeTabela,
        u"Codigo.................: "_s + QString::number(Codigo),
        u"sequência..............: "_s + QString::number(Sequencia),
        QString(),
    };
    switch (Tipo) {
    case TTipoAlteracao::Insercao: linhas << u"********** Registro Inserido **********"_s; break;
    case TTipoAlteracao::Alteracao: linhas << u"---------- Informações Alteradas ----------"_s << QString(); break;
    case TTipoAlteracao::Exclusao: linhas << u"********** REGISTRO EXCLUÍDO **********"_s; break;
    }
    linhas << corpo;
    return linhas.join(u"\r\n"_s) + u"\r\n"_s;
}

// No exception is caught here, so a failure to store the history reaches the caller.
void GravaHistoricoRegistro(DataSet &Tabela, const QString &Modulo, const QString &NomeTabela, int Codigo,
                            int Sequencia, TTipoAlteracao Tipo)
{
    const QString relatorio = RelatorioHistorico(Tabela, Modulo, NomeTabela, Codigo, Sequencia, Tipo);
    if (relatorio.isEmpty())
        return;
    // Indexed by the numeric value of Tipo, so the order of these texts must stay that of
    // TTipoAlteracao.
    static const QString kTipos[] = {u"Inserção"_s, u"Alteração"_s, u"Exclusão"_s};
    Query &q = Conexao().QInsereHistoricoRegistro;
    q.Close();
    q.ParamByName(u"codfuncionario"_s)
        .SetAsInteger(Conexao().QFuncionarioLogado.FieldByName(u"codfuncionario"_s).AsInteger());
    q.ParamByName(u"datahora"_s).SetAsDateTime(AgoraDoPrograma());
    q.ParamByName(u"modulo"_s).SetAsString(Modulo);
    q.ParamByName(u"tabelabanco"_s).SetAsString(NomeTabela);
    q.ParamByName(u"codregistro"_s).SetAsInteger(Codigo);
    q.ParamByName(u"sequenciaregistro"_s).SetAsInteger(Sequencia);
    q.ParamByName(u"informacoes"_s).SetAsString(relatorio);
    q.ParamByName(u"tipoalteracao"_s).SetAsString(kTipos[int(Tipo)]);
    q.ExecSQL();
}

void AtualizaSequencia(const QString &Tabela, const QString &CampoCodigo, qint64 Chave)
{
    try {
        // The name follows PostgreSQL's pattern for serial columns: cliente and codcliente give
        // cliente_codcliente_seq.
        const QString sequencia = Identificador(Tabela + u'_' + CampoCodigo + u"_seq"_s);
        Query &q = Conexao().QExecutaComando;
        q.Close();
        // Gives back a number that was drawn but not stored. If 57 was the last one drawn and no
        // row has it, setval with false makes the next nextval return 57 again. If a later number
        // was drawn or row 57 exists, the where clause yields no row and the sequence stays as it
        // is.
        q.SetSQL(u"select setval("_s + Aspas(sequencia) + u", :p_chave, false) from "_s + sequencia
                 + u" s where s.last_value = :p_chave and s.is_called and not exists (select 1 from "_s
                 + Identificador(Tabela) + u" where "_s + Identificador(CampoCodigo) + u" = :p_chave)"_s);
        q.ParamByName(u"p_chave"_s).SetAsLargeInt(Chave);
        // Open rather than ExecSQL, as the statement is a select; setval acts while its row is
        // produced.
        q.Open();
    } catch (...) {
        Registra(kModulo, Tabela, u"AtualizaSequencia"_s);
    }
}

void PreencheParametro(DataSource &Destino, DataSource &Origem)
{
    try {
        DataSet *destino = Destino.GetDataSet();
        DataSet *origem = Origem.GetDataSet();
        if (!destino || !origem)
            throw Exception(u"A consulta do cadastro ou da lista não está definida."_s);
        // Closed first, so that Open runs the query again with the new values.
        destino->Close();
        for (Param &p : destino->GetParams()) {
            // Parameters are matched to fields by name: one called codcliente gets the codcliente
            // of the origin's current row. A parameter with no such field keeps the value it had.
            if (const TField *campo = origem->FindField(p.Name())) {
                p.SetDataType(campo->DataType());
                p.SetValue(campo->Value());
            }
        }
        destino->Open();
    } catch (...) {
        Registra(kModuloU, QString(), u"PreencheParametro"_s);
    }
}

void SalvaConfiguracaoFormulario(QWidget &Tela, int CodigoUltimaOrdenacao)
{
    try {
        DataSet &q = AbreConfiguracaoFormulario(Tela.objectName());
        // On the first save the form's row is stored and the query opened again before any grid is
        // handled, because each list row needs the stored codconfiguracaoformulario as its link. q
        // stays valid, since the helper reopens the same dataset.
        if (q.IsEmpty()) {
            q.Append();
            q.FieldByName(u"codfuncionario"_s).SetValue(q.ParamByName(u"codfuncionario"_s).Value());
            q.FieldByName(u"formulario"_s).SetAsString(Tela.objectName());
            q.ApplyUpdates();
            AbreConfiguracaoFormulario(Tela.objectName());
        }
        q.Edit();
        q.FieldByName(u"codigoultimaordenacao"_s).SetAsInteger(CodigoUltimaOrdenacao);
        QList<TDBGridC *> grids;
        Grids(Tela, grids);
        for (TDBGridC *grid : std::as_const(grids)) {
            DataSet *ds = grid->GetDataSource() ? grid->GetDataSource()->GetDataSet() : nullptr;
            if (!ds)
                continue;
            // The grid's objectName identifies its saved row, so renaming a grid in the code loses
            // the layouts users have saved.
            DataSet &l = AbreListasFormulario(grid->objectName());
            if (l.IsEmpty()) {
                l.Append();
                l.FieldByName(u"codconfiguracaoformulario"_s)
                    .SetValue(q.FieldByName(u"codconfiguracaoformulario"_s).Value());
                l.FieldByName(u"nomelista"_s).SetAsString(grid->objectName());
            } else {
                l.Edit();
            }
            l.FieldByName(u"lista"_s).SetAsBytes(grid->SalvaColunas());
            l.FieldByName(u"tamanhofonte"_s).SetAsInteger(grid->font().pointSize());
            // The whole set of styles is compared, so a font with a further style besides bold is
            // stored as false.
            l.FieldByName(u"negrito"_s)
                .SetAsBoolean(EstiloDaFonte(grid->font()) == TFontStyles{true, false, false, false});
            // Stored as it stands, even with a direction or several fields, although loading takes
            // back only a bare field name.
            l.FieldByName(u"ordenacao"_s).SetAsString(ds->IndexFieldNames());
            l.ApplyUpdates();
        }
        q.ApplyUpdates();
    } catch (...) {
        Registra(u"funcoes"_s, QString(), u"SalvaConfiguracaoFormulario"_s);
    }
}

void CarregaConfiguracaoFormulario(QWidget &Tela, int &CodigoUltimaOrdenacao)
{
    try {
        DataSet &q = AbreConfiguracaoFormulario(Tela.objectName());
        // With no saved row the grids and CodigoUltimaOrdenacao keep what they had, so the caller
        // must give the variable its default beforehand.
        if (q.IsEmpty())
            return;
        QList<TDBGridC *> grids;
        Grids(Tela, grids);
        for (TDBGridC *grid : std::as_const(grids)) {
            DataSet &l = AbreListasFormulario(grid->objectName());
            if (l.IsEmpty())
                continue;
            grid->CarregaColunas(l.FieldByName(u"lista"_s).AsBytes());
            QFont fonte = grid->font();
            // A missing or zero size keeps the grid's own, as QFont accepts only sizes above zero.
            if (const int tamanho = l.FieldByName(u"tamanhofonte"_s).AsInteger(); tamanho > 0)
                fonte.setPointSize(tamanho);
            AplicaEstilo(fonte,
                         l.FieldByName(u"negrito"_s).AsBoolean() ? TFontStyles{true, false, false, false}
                                                                 : TFontStyles{});
            grid->setFont(fonte);
            const QString ordenacao = l.FieldByName(u"ordenacao"_s).AsString();
            DataSet *ds = grid->GetDataSource() ? grid->GetDataSource()->GetDataSet() : nullptr;
            // Only a bare field name comes back: a direction or a list names no field.
            const TField *campo = ds && !ordenacao.isEmpty() ? ds->FindField(ordenacao) : nullptr;
            // The saved text must equal the field's own name, letter case included, before it
            // becomes the order.
            if (campo && campo->FieldName() == ordenacao)
                ds->SetIndexFieldNames(ordenacao);
        }
        CodigoUltimaOrdenacao = q.FieldByName(u"codigoultimaordenacao"_s).AsInteger();
    } catch (...) {
        Registra(kModuloU, QString(), u"CarregaConfiguracaoFormulario"_s);
    }
}

void RegistraRotinasFormulario()
{
    DefineRotinasLayout(&SalvaConfiguracaoFormulario, &CarregaConfiguracaoFormulario);
}

void EditarLista(const QString &, TDBGridC &Grid)
{
    TFEditarLista dialogo;
    dialogo.ListaColunas()->clear();
    for (const TColumn &c : Grid.Columns()) {
        if (c.Caption == c.FieldName)
            continue;
        auto *item = new QListWidgetItem(c.Caption, dialogo.ListaColunas());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.Visible ? Qt::Checked : Qt::Unchecked);
    }
    dialogo.CBNegrito()->setChecked(EstiloDaFonte(Grid.font()) == TFontStyles{true, false, false, false});
    dialogo.EdtFonte()->setText(QString::number(Grid.font().pointSize()));
    // After exec only this flag is read, not the dialog's result, so unless a restore was asked
    // for, closing the dialog applies what it shows.
    dialogo.Restaurar = false;
    dialogo.exec();
    if (dialogo.Restaurar) {
        RestauraColunas(Grid);
    } else {
        std::vector<TColumn> colunas = Grid.Columns();
        for (int i = 0; i < dialogo.ListaColunas()->count(); ++i) {
            const QListWidgetItem *item = dialogo.ListaColunas()->item(i);
            for (TColumn &c : colunas) {
                // Items are tied back to columns by caption, so columns sharing a caption all get
                // the state of the last item with it.
                if (c.Caption == item->text())
                    c.Visible = item->checkState() == Qt::Checked;
            }
        }
        Grid.SetColumns(std::move(colunas));
        QFont fonte = Grid.font();
        bool ok = false;
        const int tamanho = dialogo.EdtFonte()->text().trimmed().toInt(&ok);
        // The columns are already set when this throws: a bad size stops the font change but
        // leaves the column choice in force.
        if (!ok || tamanho <= 0)
            throw Exception(u"\"%1\" não é um tamanho de fonte válido."_s.arg(dialogo.EdtFonte()->text()));
        fonte.setPointSize(tamanho);
        AplicaEstilo(fonte, dialogo.CBNegrito()->isChecked() ? TFontStyles{true, false, false, false} : TFontStyles{});
        Grid.setFont(fonte);
    }
    LiberaMemoria();
}

QString TextoFiltroPesquisa(const QString &Ordenacao, const QStringList &Colunas, const QString &Texto, int Tipo)
{
    QString filtro;
    // Type 0 searches the fields of the list's order. "nome DESC, cidade" loses its direction and
    // blanks and becomes "nome,cidade"; the text rio then gives nome like'%rio%' or cidade
    // like'%rio%'.
    if (Tipo == 0) {
        static const QRegularExpression direcao(u"\\s+(?:DESC|ASC)\\b|\\s+"_s,
                                                QRegularExpression::CaseInsensitiveOption);
        const QString campos = QString(Ordenacao).remove(direcao);
        for (const QString &campo : campos.split(u',', Qt::SkipEmptyParts)) {
            if (!filtro.isEmpty())
                filtro += u" or "_s;
            filtro += Como(campo, Texto);
        }
    } else if (Tipo == 1 && !Colunas.isEmpty()) {
        // Type 1 wants each word in at least one of the columns, whatever their order. The words
        // ana and rio over nome and cidade give (nome like'%ana%' or cidade like'%ana%') and (nome
        // like'%rio%' or cidade like'%rio%').
        const QStringList palavras = Palavras(Texto);
        for (qsizetype i = 0; i < palavras.size(); ++i) {
            filtro += i == 0 ? u"("_s : u" and ("_s;
            for (qsizetype c = 0; c < Colunas.size(); ++c) {
                if (c > 0)
                    filtro += u" or "_s;
                filtro += Como(Colunas[c], palavras[i]);
            }
            filtro += u')';
        }
    }
    return filtro;
}

void PesquisaFiltrarLista(TDBGridC &Grid, DataSource &Fonte, const QString &Texto, int Tipo)
{
    try {
        DataSet *ds = Fonte.GetDataSet();
        if (!ds)
            return;
        // An empty text ends the search: the filter is cleared and switched off.
        if (Texto.isEmpty()) {
            ds->SetFilter(QString());
            ds->SetFiltered(false);
            return;
        }
        if (Tipo == 0 && ds->IndexFieldNames().isEmpty())
            ExibeAlerta(u"Selecione uma Coluna a ser Pesquisada!"_s, TTipoAlerta::TAPressioneESC);
        QStringList colunas;
        for (const TColumn &c : Grid.Columns()) {
            // A column whose field the dataset lacks is left out, since the filter could not
            // resolve its name.
            if (c.Visible && ds->FindField(c.FieldName))
                colunas << c.FieldName;
        }
        const QString filtro = TextoFiltroPesquisa(ds->IndexFieldNames(), colunas, Texto, Tipo);
        ds->SetFilterCaseInsensitive(true);
        ds->SetFilter(filtro);
        ds->SetFiltered(true);
    } catch (...) {
        Registra(kModuloU, QString(), u"PesquisaFiltrarLista"_s);
    }
}

void PesquisaPadrao(const QString &CampoChave, int Codigo, DataSource &Lista)
{
    try {
        DataSet *ds = Lista.GetDataSet();
        if (Codigo <= 0 || !ds)
            return;
        // A row stored after the list was opened is not in it yet, so a miss refreshes the list
        // once and tries again. A second miss is ignored.
        if (!ds->Locate(CampoChave, Codigo)) {
            ds->Refresh();
            ds->Locate(CampoChave, Codigo);
        }
    } catch (...) {
        Registra(kModuloU, QString(), u"PesquisaPadrao"_s);
    }
}

void PesquisaPadrao(int Codigo, TDBLookupComboBoxC &Lookup)
{
    try {
        if (Codigo <= 0)
            return;
        // Refreshed first, so that a record just registered is among the rows when SetKeyValue
        // looks for its key.
        if (DataSet *lista = Lookup.ListSource() ? Lookup.ListSource()->GetDataSet() : nullptr)
            lista->Refresh();
        if (DataSet *ds = Lookup.GetDataSource() ? Lookup.GetDataSource()->GetDataSet() : nullptr) {
            // A field takes a value only in edit or insert state, so browse state is left first;
            // an insert or edit under way goes on. Nothing is posted here.
            if (ds->State() == TDataSetState::Browse)
                ds->Edit();
            ds->FieldByName(Lookup.DataField()).SetAsInteger(Codigo);
        }
        Lookup.SetKeyValue(Codigo);
    } catch (...) {
        Registra(kModuloU, QString(), u"PesquisaPadrao"_s);
    }
}

void PesquisaPadrao(const QString &Valor, TDBEditC &Edit)
{
    try {
        DataSet *ds = Edit.GetDataSource() ? Edit.GetDataSource()->GetDataSet() : nullptr;
        if (!ds)
            return;
        if (ds->State() == TDataSetState::Browse)
            ds->Edit();
        ds->FieldByName(Edit.DataField()).SetAsString(Valor);
    } catch (...) {
        Registra(kModuloU, QString(), u"PesquisaPadrao"_s);
    }
}

void PesquisaPadrao(const QString &Valor, QLineEdit &Edit)
{
    Edit.setText(Valor);
}

void PreencheListaColunas(DataSet &Consulta, TDBGridC &Grid)
{
    Consulta.Close();
    DataSet *ds = Grid.Modelo()->DataSetAberto();
    QStringList selects;
    struct Linha
    {
        QString campo, caption, tipo;
    };
    std::vector<Linha> linhas;
    for (const TColumn &c : Grid.Columns()) {
        const TField *campo = ds ? ds->FindField(c.FieldName) : nullptr;
        if (!c.Visible || !campo)
            continue;
        // Taken before push_back, the number equals the index the entry will have in linhas, so
        // the loop below binds c0, l0 and t0 to the first visible column and c1, l1 and t1 to the
        // second.
        const QString n = QString::number(linhas.size());
        // Each column becomes a select of constants, so the query returns the visible columns as
        // rows without reading a table. The casts give the bare parameters a definite type.
        selects << u"select cast(:c%1 as varchar(150)) as campo, cast(:l%1 as varchar(150)) as caption, "
                   u"cast(:t%1 as varchar(150)) as tipo"_s.arg(n);
        linhas.push_back({campo->FieldName(), campo->DisplayLabel(), campo->ClassName()});
    }
    if (selects.isEmpty())
        throw Exception(u"A lista não tem colunas visíveis para pesquisar."_s);
    Consulta.SetSQL(selects.join(u" union all "_s));
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const QString n = QString::number(i);
        Consulta.ParamByName(u"c"_s + n).SetAsString(linhas[i].campo);
        Consulta.ParamByName(u"l"_s + n).SetAsString(linhas[i].caption);
        Consulta.ParamByName(u"t"_s + n).SetAsString(linhas[i].tipo);
    }
    Consulta.Open();
    Consulta.First();
}

QStringList ListaString(const QString &Texto, const QString &Separadores)
{
    QStringList partes;
    QString atual;
    // Each character of Separadores separates on its own, and empty parts are kept, unlike in
    // Palavras: "a;b,,c" with ";," gives a, b, an empty part and c. An empty text gives one empty
    // part.
    for (const QChar c : Texto) {
        if (Separadores.contains(c)) {
            partes << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    partes << atual;
    return partes;
}

void HabilitaDicas(QWidget &Tela)
{
    // Without this attribute Qt shows tooltips only while the window is active.
    Tela.setAttribute(Qt::WA_AlwaysShowToolTips, true);
}
