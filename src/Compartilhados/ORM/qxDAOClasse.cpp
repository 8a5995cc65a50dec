/*
 * Builds, runs and cleans up the SQL behind the data-access object, working on entities through
 * their class description. The select text lives in m_query's dataset, while m_where, m_order and
 * m_params gather the filter until MontaSQL joins them to that text. Blank text means that the
 * next read starts from the default select, so most operations empty it when they end. Scope
 * guards do this on success and on failure alike. PostgreSQL saves an entity through an edit
 * buffer of the row; MySQL runs statements built straight from the entity.
 */
#include "qxDAOClasse.h"

#include "qxCampoBanco.h"
#include "qxExcelReader.h"
#include "qxFuncoesTexto.h"
#include "qxPoolQuery.h"
#include "qxQuery.h"
#include "qxRTTIHelper.h"
#include "qxValorTexto.h"

#include "db/Connection.h"
#include "db/Field.h"
#include "db/Query.h"

#include "Exception.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {
// Above this many parameters a statement runs on a fresh query instead of a pooled one.
constexpr int kMaxParametrosNoPool = 200;
// From this many values a bulk insert writes literals instead of parameters.
constexpr qint64 kValoresParaLiterais = 60000;

// A query borrowed from the pool, given back when the scope ends.
class TEmprestimo
{
public:
    // The statement text is needed at borrowing time, since the pool is asked for a query for
    // exactly that text. Passing true for naoPoolar asks for one outside the pool; it is handed
    // back through the same call.
    TEmprestimo(Connection *conexao, const QString &texto, bool naoPoolar)
        : m_query(TqxPoolQuery::Adquirir(conexao, texto, naoPoolar))
    {
    }
    ~TEmprestimo() { TqxPoolQuery::Devolver(m_query); }
    // A copy would give the same query back twice.
    TEmprestimo(const TEmprestimo &) = delete;
    TEmprestimo &operator=(const TEmprestimo &) = delete;
    Query *operator->() const { return m_query; }
    Query &operator*() const { return *m_query; }

private:
    Query *m_query;
};

// Runs the clean-up when the scope ends, on success and on failure.
template<class F>
class TAoSair
{
public:
    // The clean-up must not throw, because an exception leaving a destructor ends the program.
    // Guards run in reverse order of declaration, which the methods below rely on.
    explicit TAoSair(F f) : m_f(std::move(f)) {}
    ~TAoSair() { m_f(); }
    TAoSair(const TAoSair &) = delete;
    TAoSair &operator=(const TAoSair &) = delete;

private:
    F m_f;
};

// Binds the parameters in list order: the statement's parameter at the same position when its
// name matches, else the one of that name; names the statement lacks are skipped. Linear for
// the bulk inserts' tens of thousands of parameters.
void AplicaParametros(Query &query, const TqxParams &params)
{
    Params &destino = query.GetParams();
    for (qsizetype i = 0; i < params.size(); ++i) {
        const TqxParam &p = params[i];
        // The count is tested first, so destino is not indexed past its end when the list is
        // longer than the statement's own parameters.
        Param *alvo = i < destino.Count() && destino[int(i)].Name().compare(p.Nome, Qt::CaseInsensitive) == 0
                          ? &destino[int(i)]
                          : destino.FindParam(p.Nome);
        if (alvo)
            *alvo = p.ComoParam();
    }
}
} // namespace

// m_mysql reads m_query, and m_sql and m_rtti read m_mysql. Members are initialised in the order
// the class declares them, so that order must stay as listed here.
TqxDAOClasse::TqxDAOClasse(const TqxClasse &classe, std::unique_ptr<TqxListaObjetos> lista, Connection *aConnection,
                           bool CriaConMy)
    : m_query(TqxQuery::New(aConnection, CriaConMy)),
      m_mysql(m_query->IsMySQL()),
      m_lista(std::move(lista)),
      m_sql(classe, !m_mysql),
      m_rtti(classe, !m_mysql)
{
}

TqxDAOClasse::~TqxDAOClasse() = default;

Connection *TqxDAOClasse::Conn() const
{
    return m_query->Conn();
}

// ---- statement text ----

void TqxDAOClasse::DefineTexto(const QString &texto)
{
    // A new text makes the one saved by FindFieldClasse stale; kept, it would later overwrite the
    // new one.
    m_textoAntesDeFindField.reset();
    if (texto.isEmpty())
        m_query->DataSet().ClearSQL();
    else
        m_query->DataSet().SetSQL(texto);
}

void TqxDAOClasse::PreparaSelect()
{
    // After FindFieldClasse the dataset holds a select with the old conditions written into it.
    // The plain text goes back first, or those conditions would filter the next operation too.
    if (m_textoAntesDeFindField) {
        const QStringList texto = *m_textoAntesDeFindField;
        m_textoAntesDeFindField.reset();
        m_query->DataSet().SetSQL(texto);
    }
    // Text already present wins, which is how the columns chosen in CamposClasse, or a text set
    // just before adding conditions, survive until the query runs.
    if (!EmBranco(m_query->DataSet().SQLText()))
        return;
    QString s;
    m_sql.Select(s);
    DefineTexto(s);
    m_query->DeleteWhere();
}

void TqxDAOClasse::AdicionaWhere(const QString &texto)
{
    m_where = m_where.isEmpty() ? texto : m_where + u" and "_s + texto;
}

QString TqxDAOClasse::MontaSQL() const
{
    QString s = m_query->DataSet().SQLText();
    if (!m_where.isEmpty()) {
        // Positions count from 1, and 0 means not found. In "select g from t group by g" the group
        // part is at 16, so the first 15 characters stay in front and the where goes between.
        const int ordem = UltimaPosicao(u" order by "_s, s);
        const int grupo = UltimaPosicao(u" group by "_s, s);
        // The where must stand before both clauses, so the group position is taken when it comes
        // first or there is no order.
        const int ponto = grupo > 0 && (ordem == 0 || grupo < ordem) ? grupo : ordem;
        const QString where = u" where "_s + m_where;
        if (ponto > 0)
            s = s.left(ponto - 1) + where + u' ' + s.mid(ponto - 1);
        else
            s += where;
    }
    if (!m_order.isEmpty())
        s += u" order by "_s + m_order;
    return s;
}

// The three go together because m_where refers to parameters held in m_params. The select text is
// left alone.
void TqxDAOClasse::LimpaFiltros()
{
    m_where.clear();
    m_order.clear();
    m_params.clear();
}

// ---- conditions ----

void TqxDAOClasse::AddWhereClasse(const TCamposValor &aCampos, TTipoAddWhere aTipo)
{
    PreparaSelect();
    // Rendered on a copy, so a failure leaves no parameter behind.
    TqxParams params = m_params;
    QString texto;
    m_rtti.AddWhere(aCampos, aTipo, texto, params);
    texto = texto.trimmed();
    // A list that renders to nothing adds no condition; "where ()" would not be valid SQL.
    if (texto.isEmpty() || texto == u"()"_s)
        return;
    // "and" binds tighter than "or": without the parentheses, a and b or c would be read as (a and
    // b) or c.
    AdicionaWhere(aTipo == tAddOr ? u'(' + texto + u')' : texto);
    m_params = std::move(params);
}

void TqxDAOClasse::AddEmpresaIDClasse(int aValue)
{
    if (IsPg())
        return;
    // From here the entity is on MySQL; PostgreSQL has already returned without a condition.
    PreparaSelect();
    if (m_rtti.TemEmpresaID())
        AddWhereClasse({NovoCampoValor(u"empresa_id"_s, QString::number(aValue), twIgual)}, tAddAnd);
}

void TqxDAOClasse::OrderClasse(const TCamposOrder &aCampos)
{
    PreparaSelect();
    QString ordem;
    m_sql.Order(aCampos, ordem);
    // Blank text counts as no order, so MontaSQL never writes an "order by" with nothing after it.
    m_order = ordem.trimmed().isEmpty() ? QString() : ordem;
}

// Earlier conditions were gathered for another select, so they are dropped along with their
// parameters.
void TqxDAOClasse::NovaForma(const QString &select)
{
    DefineTexto(select);
    m_query->DeleteWhere();
    LimpaFiltros();
}

void TqxDAOClasse::CamposClasse(const QStringList &aCampos)
{
    QString s;
    m_sql.Select(aCampos, s);
    NovaForma(s);
}

void TqxDAOClasse::CamposAgrupadoClasse(const TCamposAgrupado &aCampos)
{
    QString s;
    m_sql.SelectAgrupado(aCampos, s);
    NovaForma(s);
}

void TqxDAOClasse::AddWhereUpdateAtClasse(const QString &aValue)
{
    if (aValue == u"todos"_s || aValue.trimmed().isEmpty())
        return;
    AddWhereClasse({NovoCampoValor(u"updated_at"_s, aValue, twMaior)}, tAddAnd);
}

// ---- reading ----

void TqxDAOClasse::FindClasse(int Limit)
{
    // Declared before the try, so the filter is dropped even when preparing the select fails. The
    // select text stays, unlike in FindOffsetClasse, so columns picked with CamposClasse still
    // apply to the next find.
    TAoSair limpa([this] { LimpaFiltros(); });
    try {
        PreparaSelect();
        QString s = MontaSQL();
        if (Limit > 0)
            s += u" limit "_s + QString::number(Limit) + u' ';
        // The pool is avoided for a short-lived connection and for long parameter lists: 200 still
        // use it, 201 do not.
        TEmprestimo q(Conn(), s, m_query->ConexaoEfemera() || m_params.size() > kMaxParametrosNoPool);
        q->DisableControls();
        // Declared after q, so the controls are switched on again before the query returns to the
        // pool.
        TAoSair liga([&q] { q->EnableControls(); });
        AplicaParametros(*q, m_params);
        q->Open();
        m_rtti.DataSetToEntityList(*q, *m_lista);
    } catch (const Exception &e) {
        // Rethrown with the message alone: a class derived from Exception reaches the caller as a
        // plain Exception.
        throw Exception(e.Message());
    }
}

void TqxDAOClasse::FindOffsetClasse(int Limit, int Offset)
{
    Query &q = m_query->DataSet();
    // This find runs on the object's own dataset, so it must be closed and emptied here. The next
    // read starts from the default select again.
    TAoSair limpa([this, &q] {
        q.EnableControls();
        q.Close();
        DefineTexto({});
        LimpaFiltros();
    });
    try {
        PreparaSelect();
        q.DisableControls();
        QString s = MontaSQL();
        // Without a positive limit the offset is ignored as well.
        if (Limit > 0)
            s += u" limit "_s + QString::number(Limit) + u" offset "_s + QString::number(Offset);
        DefineTexto(s);
        AplicaParametros(q, m_params);
        q.Open();
        m_rtti.DataSetToEntityList(q, *m_lista);
    } catch (const Exception &e) {
        throw Exception(e.Message());
    }
}

int TqxDAOClasse::CountClasse()
{
    PreparaSelect();
    Query &q = m_query->DataSet();
    // The count replaces the dataset's text, so the old text and order are saved and the guard
    // puts them back. Conditions and parameters are not touched.
    const QStringList anterior = q.SQL();
    const QString ordem = m_order;
    q.DisableControls();
    TAoSair restaura([&] {
        m_order = ordem;
        q.EnableControls();
        q.Close();
        q.SetSQL(anterior);
    });
    // Sorting cannot change a count, so the inner select goes without it.
    m_order.clear();
    // Wrapping the whole select counts its result rows, so a grouped select that yields three
    // groups counts 3, however many records they cover.
    q.SetSQL(u"select count(*) as qtd from ("_s + MontaSQL() + u") as qcount"_s);
    AplicaParametros(q, m_params);
    q.Open();
    // The number is read before the guard closes the dataset, since the return value is computed
    // before locals are destroyed.
    return q.FieldByName(u"qtd"_s).AsInteger();
}

Field *TqxDAOClasse::FindFieldClasse(const QString &aField)
{
    const QString coluna = m_rtti.GetNomeCampo(aField);
    PreparaSelect();
    Query &q = m_query->DataSet();
    const QStringList anterior = q.SQL();
    DefineTexto(MontaSQL());
    // The select with its conditions runs once; the next operation finds the plain one again.
    m_textoAntesDeFindField = anterior;
    AplicaParametros(q, m_params);
    q.Open();
    Field *campo = q.FindField(coluna);
    // The filter is already in the executed text. The dataset stays open because campo points into
    // it.
    LimpaFiltros();
    return campo;
}

void TqxDAOClasse::ExecuteQueryClasse(const QString &aQuery)
{
    // Emptied before and after, so neither an old select nor aQuery itself is taken for the next
    // read's text. Gathered conditions remain.
    DefineTexto({});
    TAoSair limpa([this] { DefineTexto({}); });
    m_query->ExecSQL(aQuery);
}

std::unique_ptr<TqxObjeto> TqxDAOClasse::FirstObjeto() const
{
    std::unique_ptr<TqxObjeto> primeiro = m_rtti.Classe().Criar();
    if (m_lista->Count() > 0)
        TqxRTTIChaves::CopyObject(*m_lista->ItemObjeto(0), *primeiro);
    return primeiro;
}

void TqxDAOClasse::CopiaItens(TqxListaObjetos &destino) const
{
    for (int i = 0; i < m_lista->Count(); ++i) {
        std::unique_ptr<TqxObjeto> copia = m_rtti.Classe().Criar();
        TqxRTTIChaves::CopyObject(*m_lista->ItemObjeto(i), *copia);
        destino.AddObjeto(std::move(copia));
    }
}

// ---- writing ----

void TqxDAOClasse::ExecutaComando(const QString &texto, const TqxParams &params) const
{
    // Works on a borrowed query, so the object's own dataset, its text and the filter are not
    // disturbed by a write.
    TEmprestimo q(Conn(), texto, m_query->ConexaoEfemera() || params.size() > kMaxParametrosNoPool);
    AplicaParametros(*q, params);
    q->ExecSQL();
}

QString TqxDAOClasse::NomeTabela() const
{
    QString tabela;
    m_rtti.TableName(tabela, false);
    return tabela;
}

// A composite key gives several columns, in property order. An empty result makes the edit buffer
// refuse an UPDATE.
QStringList TqxDAOClasse::ColunasChave() const
{
    QStringList chaves;
    for (const TqxPropriedade *p : m_rtti.Classe().Propriedades()) {
        if (IsPK(*p, IsPg()))
            chaves << GetFieldName(*p, IsPg(), false);
    }
    return chaves;
}

// Empresa_Id has an effect on MySQL alone.
void TqxDAOClasse::InsertOrUpdateClasse(TqxObjeto &aValue, int Empresa_Id)
{
    if (IsPg())
        GravaPg(aValue);
    else
        GravaMySql(aValue, Empresa_Id);
}

// Reads the stored row first and lets its presence decide between INSERT and UPDATE. The edit
// buffer builds the statement, so an UPDATE writes just the columns that changed.
void TqxDAOClasse::GravaPg(TqxObjeto &aValue)
{
    TqxParams params;
    QString s;
    m_sql.MontaTable(aValue, s, params);
    QString comando;
    TqxParams valores;
    bool chaveDada = false;
    {
        // This block gives the query back before the write starts. The statement and its values
        // are declared outside because they must outlive it.
        TEmprestimo q(Conn(), s, m_query->ConexaoEfemera());
        AplicaParametros(*q, params);
        q->Open();
        const bool nova = q->IsEmpty();
        // GeraChavePg returns false when it had no key to draw; chaveDada then marks the new row
        // for the sequence check below.
        if (nova)
            chaveDada = !GeraChavePg(aValue);
        TqxLinhaEdicao linha(*q, nova);
        m_rtti.SetPKPgNaEntidade(linha, aValue);
        m_rtti.EntityToDataSet(linha, aValue, false);
        comando = linha.Comando(NomeTabela(), ColunasChave(), valores);
        chaveDada = chaveDada && nova;
    }
    // An empty command means that the stored row already has these values, so nothing is written.
    if (!comando.isEmpty())
        ExecutaComando(comando, valores);
    // The sequence moves after the insert has succeeded; a failed insert leaves it alone.
    if (chaveDada)
        AvancaSequencia(aValue);
    // Brings back what the server filled in, such as column defaults.
    ReleItem(aValue);
}

void TqxDAOClasse::ReleItem(TqxObjeto &aValue) const
{
    TqxParams params;
    QString s;
    m_sql.SelectItem(aValue, s, params);
    TEmprestimo q(Conn(), s, m_query->ConexaoEfemera());
    AplicaParametros(*q, params);
    q->Open();
    // If the row is not found, the entity keeps the values it has.
    if (!q->IsEmpty())
        m_rtti.DataSetToEntity(*q, aValue);
}

bool TqxDAOClasse::GeraChavePg(TqxObjeto &aValue) const
{
    QString tabela, coluna;
    if (!m_rtti.PKPgParaGerar(aValue, tabela, coluna))
        return false;
    // The key is drawn before the INSERT, so the statement can carry it and ReleItem can find the
    // row by it.
    const QString s = u"select nextval(pg_get_serial_sequence("_s + LiteralTextoSQL(tabela, true) + u", "_s
                      + LiteralTextoSQL(coluna, true) + u"))"_s;
    TEmprestimo q(Conn(), s, m_query->ConexaoEfemera());
    q->Open();
    const qint64 chave = q->IsEmpty() ? 0 : q->FieldAt(0).AsLargeInt();
    // A column without a sequence makes both functions return NULL. Just a value above zero
    // becomes the key, but the result is still true, so the sequence is not advanced afterwards.
    if (chave > 0)
        m_rtti.SetPKPg(aValue, chave);
    return true;
}

// A key given by hand moves the key's sequence past it, so a later drawn key never repeats it.
void TqxDAOClasse::AvancaSequencia(const TqxObjeto &aValue) const
{
    const TqxPropriedade *chave = m_rtti.ChaveInteiraPg();
    if (!chave)
        return;
    const qint64 valor = chave->GetValue(aValue).ToInt64();
    if (valor <= 0)
        return;
    // With a given key of 50 and a last value of 30, setval moves the sequence and the next key is
    // 51; with a last value of 80 nothing happens. COALESCE covers a sequence not yet used, whose
    // last value is NULL.
    const QString s =
        u"SELECT setval(s.seq, :valor) FROM (SELECT pg_get_serial_sequence(:tabela, :coluna)::regclass AS seq) s "
        "WHERE s.seq IS NOT NULL AND COALESCE(pg_sequence_last_value(s.seq), 0) < :limite"_s;
    TEmprestimo q(Conn(), s, m_query->ConexaoEfemera());
    q->ParamByName(u"valor"_s).SetAsLargeInt(valor);
    q->ParamByName(u"tabela"_s).SetAsString(NomeTabela());
    q->ParamByName(u"coluna"_s).SetAsString(GetFieldName(*chave, true, false));
    q->ParamByName(u"limite"_s).SetAsLargeInt(valor);
    q->Open();
}

// Three statements share the object's own dataset: look for the row, write it, read it again. The
// text is emptied at the end, so none of them serves as the next read's select.
void TqxDAOClasse::GravaMySql(TqxObjeto &aValue, int Empresa_Id)
{
    if (Empresa_Id > 0)
        m_rtti.SetEmpresaID(Empresa_Id, aValue);
    Query &q = m_query->DataSet();
    TAoSair limpa([this, &q] {
        q.Close();
        DefineTexto({});
    });
    TqxParams params;
    QString s;
    m_sql.MontaVerificaExiste(aValue, s, params);
    q.Close();
    DefineTexto(s);
    AplicaParametros(q, params);
    q.Open();
    const bool nova = q.IsEmpty();

    // Cleared before each statement, since a leftover value could be bound to a parameter of the
    // same name.
    params.clear();
    s.clear();
    m_sql.InsertItem(nova, aValue, s, params);
    DefineTexto(s);
    AplicaParametros(q, params);
    q.ExecSQL();
    // The generated id is taken right after the write, before another statement runs. An updated
    // entity keeps its own id. The select below needs the key in place to find the row.
    m_rtti.SetAutoIncMY(nova ? m_query->UltimoId() : m_rtti.GetAutoIncMy(aValue), aValue);

    params.clear();
    s.clear();
    m_sql.SelectItem(aValue, s, params);
    q.Close();
    DefineTexto(s);
    AplicaParametros(q, params);
    q.Open();
    if (!q.IsEmpty())
        m_rtti.DataSetToEntity(q, aValue);
}

void TqxDAOClasse::InsertClasse(bool IgnoreAutoInc, TqxListaObjetos &Lista, int Empresa_Id)
{
    // An insert without rows would have no values to list.
    if (Lista.Count() == 0)
        return;
    if (Empresa_Id > 0) {
        for (int i = 0; i < Lista.Count(); ++i)
            m_rtti.SetEmpresaID(Empresa_Id, *Lista.ItemObjeto(i));
    }
    TAoSair limpa([this] { DefineTexto({}); });
    QString s;
    // 20 columns by 3000 items reach 60000 and use literals; 2999 items give 59980 and use
    // parameters. PostgreSQL and MySQL accept at most 65535 parameters in a prepared statement.
    // The product is taken in 64 bits so that a long list cannot overflow an int.
    if (qint64(m_rtti.QtdCamposInsert(IgnoreAutoInc)) * Lista.Count() >= kValoresParaLiterais) {
        m_sql.InsertList(IgnoreAutoInc, Lista, s);
        m_query->ExecSQL(s);
        return;
    }
    TqxParams params;
    m_sql.InsertList(IgnoreAutoInc, Lista, s, params);
    ExecutaComando(s, params);
}

void TqxDAOClasse::InsertSemPkERetornoClasse(const TqxObjeto &Item)
{
    if (!IsPg())
        throw Exception(u"Função não suportada para Mysql"_s);
    Query &q = m_query->DataSet();
    TAoSair limpa([this, &q] {
        q.Close();
        DefineTexto({});
    });
    QString s;
    m_sql.MontaTable(Item, s);
    m_query->Open(s);
    // If the select finds a row, the buffer is an edit and the command an UPDATE; otherwise it is
    // an INSERT.
    TqxLinhaEdicao linha(q, q.IsEmpty());
    m_rtti.EntityToDataSet(linha, Item, true);
    TqxParams valores;
    const QString comando = linha.Comando(NomeTabela(), ColunasChave(), valores);
    // Item is const and is not read again, so a key assigned by the server does not reach the
    // caller.
    if (!comando.isEmpty())
        ExecutaComando(comando, valores);
}

void TqxDAOClasse::UpdateClasse(const TqxObjeto &aValue)
{
    TqxParams params;
    QString s;
    m_sql.Update(aValue, s, params);
    ExecutaComando(s, params);
}

void TqxDAOClasse::UpdateClasse(const QStringList &aCampos, const TqxObjeto &aValue)
{
    TqxParams params;
    QString s;
    m_sql.Update(aValue, aCampos, s, params);
    ExecutaComando(s, params);
}

void TqxDAOClasse::UpdateClasse(const TCamposValor &aCampos, const TCamposValor &aChaves)
{
    TqxParams params;
    QString s;
    m_sql.Update(aCampos, aChaves, s, params);
    ExecutaComando(s, params);
}

// This statement has no parameters and runs on m_query, so the text must be emptied afterwards.
// The overload with conditions runs on a borrowed query and needs no guard.
void TqxDAOClasse::DeleteClasse(const QString &aField, int aValue, int Empresa_Id)
{
    TAoSair limpa([this] { DefineTexto({}); });
    QString s;
    m_sql.Delete(aField, aValue, Empresa_Id, s);
    m_query->ExecSQL(s);
}

void TqxDAOClasse::DeleteClasse(const TCamposValor &aCampos, int Empresa_Id)
{
    TqxParams params;
    QString s;
    m_sql.Delete(aCampos, Empresa_Id, s, params);
    ExecutaComando(s, params);
}

void TqxDAOClasse::LoadFromExcelClasse(const QString &aFileName, const QMap<QString, QString> &aMapFields,
                                       TqxListaObjetos &destino) const
{
    TqxExcelReader leitor(aFileName);
    // The first row is taken as the header: 1001 rows mean 1000 rows of data. The limit is checked
    // before a single entity is built.
    const int linhasDeDados = leitor.RowCount() - 1;
    if (linhasDeDados > LinhasMaximasPlanilha) {
        const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
        throw Exception(u"A planilha \"%1\" tem %2 linhas de dados; a importação aceita no máximo %3."_s.arg(
            aFileName, brasil.toString(linhasDeDados), brasil.toString(LinhasMaximasPlanilha)));
    }
    m_rtti.ExcelToEntityList(leitor, aMapFields, destino);
}

// ---- change tracking ----

TDateTime TqxDAOClasse::LeDataDoTexto(const QString &campo)
{
    Query &q = m_query->DataSet();
    // The caller has set the text and the conditions, and its guard closes the dataset this leaves
    // open.
    DefineTexto(MontaSQL());
    AplicaParametros(q, m_params);
    q.Open();
    return q.FieldByName(campo).AsDateTime();
}

QString TqxDAOClasse::UltimoUpdateDataClasse(int Empresa_Id)
{
    TAoSair limpa([this] {
        m_query->Close();
        DefineTexto({});
        LimpaFiltros();
    });
    QString s;
    m_sql.UltimoUpdate(s);
    // The text must be set before the condition is added: AddWhereClasse prepares the default
    // select when it finds none. LimpaFiltros keeps conditions from earlier calls out of the
    // answer.
    DefineTexto(s);
    LimpaFiltros();
    AddEmpresaIDClasse(Empresa_Id);
    return DataHoraSql(LeDataDoTexto(u"updated_at"_s));
}

QString TqxDAOClasse::UltimoUpdateClClasse(const QString &CnpjEmitente)
{
    TAoSair limpa([this] {
        m_query->Close();
        DefineTexto({});
        LimpaFiltros();
    });
    QString s;
    m_sql.UltimoUpdate(s);
    DefineTexto(s);
    LimpaFiltros();
    // Filters by this column on both databases, where the method above filters by company and only
    // on MySQL.
    AddWhereClasse({NovoCampoValor(u"cnpjemitente"_s, CnpjEmitente, twIgual)}, tAddAnd);
    return CompactarTexto(DataHoraSql(LeDataDoTexto(u"updated_at"_s)));
}

void TqxDAOClasse::CondicoesDeAtualizacao(TDateTime DataInicio, int Empresa_id)
{
    LimpaFiltros();
    // A zero date means no starting point, so rows of any date qualify.
    if (DataInicio.Value() > 0)
        AddWhereClasse({NovoCampoValor(u"updated_at"_s, DataInicio, twMaior)}, tAddAnd);
    if (!IsPg() && Empresa_id > 0)
        AddEmpresaIDClasse(Empresa_id);
}

void TqxDAOClasse::PaginaAtualizacao(int Pagina, TDateTime DataInicio, int Empresa_id, TqxListaObjetos &destino)
{
    Query &q = m_query->DataSet();
    TAoSair limpa([this, &q] {
        q.EnableControls();
        q.Close();
        DefineTexto({});
        LimpaFiltros();
    });
    QString s;
    m_sql.SelectPaginado(Pagina, s);
    DefineTexto(s);
    q.DisableControls();
    m_query->DeleteWhere();
    // Comes after the paged text is set, for the conditions are gathered around the text already
    // there. MontaSQL then places them ahead of an "order by" in it.
    CondicoesDeAtualizacao(DataInicio, Empresa_id);
    DefineTexto(MontaSQL());
    AplicaParametros(q, m_params);
    q.Open();
    m_rtti.DataSetToEntityList(q, destino);
}

TqxDAOClasse::TContagemAtualizacao TqxDAOClasse::ContaAtualizacoes(TDateTime DataInicio, int Empresa_id)
{
    TAoSair limpa([this] {
        m_query->Close();
        DefineTexto({});
        LimpaFiltros();
    });
    TContagemAtualizacao contagem;
    QString s;
    m_sql.Count(s);
    DefineTexto(s);
    CondicoesDeAtualizacao(DataInicio, Empresa_id);
    DefineTexto(MontaSQL());
    AplicaParametros(m_query->DataSet(), m_params);
    m_query->DataSet().Open();
    contagem.QtdRegistros = m_query->DataSet().FieldByName(u"qtd"_s).AsInteger();
    // Rounds up: if a page held 100 records, 201 would give (201 + 99) / 100 = 3 pages, and 0
    // records give 0.
    contagem.QtdPagina = (contagem.QtdRegistros + TqxSQLClasse::kTamanhoPagina - 1) / TqxSQLClasse::kTamanhoPagina;

    s.clear();
    m_sql.MaxUpdate(s);
    DefineTexto(s);
    // The start date is dropped here, so the newest date covers the company's rows and not just
    // those changed since DataInicio.
    LimpaFiltros();
    if (!IsPg() && Empresa_id > 0)
        AddEmpresaIDClasse(Empresa_id);
    contagem.MaxDate = LeDataDoTexto(u"max"_s);
    // With no date found, the caller gets its own start date back and can go on from the same
    // point.
    if (contagem.MaxDate.Value() == 0)
        contagem.MaxDate = DataInicio;
    return contagem;
}
