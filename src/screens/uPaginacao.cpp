/*
 * Builds the SQL that turns a list query into counted, sorted and searchable pages, and keeps the
 * screen's controls matched to the page shown. The free functions parse search text, write
 * conditions and do the page arithmetic; TPaginacao holds the state and runs them. Every load goes
 * through AbrirLista, which starts again from SqlOriginal, adds the search, counts, then adds
 * ordering and LIMIT before opening. The visible fields and their origins are read while the query
 * is open and cached, because the search and the ordering are written while it is closed.
 */
#include "uPaginacao.h"

#include "DBControlesC.h"
#include "qxFuncoesTexto.h"

#include "db/AnaliseSql.h"
#include "db/ClausulasSql.h"
#include "db/Connection.h"
#include "db/DataSet.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Compared as text with the column list's current entry and with CampoPesquisar, whose default in
// the header spells the same word out, so both must change together.
const QString kTodos = u"Todos"_s;
const QString kEntre = u"Entre"_s;

// The flag is passed inverted: the helper's second argument is true for every dialect except
// MySQL.
QString Aspas(const QString &valor, bool mysql)
{
    return LiteralTextoSQL(valor, !mysql);
}

// A whole or decimal number as typed in Brazil ("10", "-3", "10,5"), in SQL form; empty when
// the text is not one or is a zero other than "0".
QString NumeroSql(const QString &termo)
{
    // Only a comma is accepted before decimals: "10,5" becomes 10.5, while "1.000" does not match
    // and yields no condition.
    static const QRegularExpression numero(u"^[+-]?\\d+(,\\d+)?$"_s);
    if (!numero.match(termo).hasMatch())
        return {};
    QString sql = termo;
    sql.replace(u',', u'.');
    bool ok = false;
    if (sql.toDouble(&ok) == 0.0 && termo != u"0"_s)
        return {};
    return ok ? sql : QString();
}

// A date or date-time as typed in Brazil, in the ISO form every server reads the same way.
QString DataSql(const QString &termo)
{
    // The whole term must fit one format: "5/3/2024" gives 2024-03-05 and "5/3/2024 14:30" gives
    // 2024-03-05 14:30:00. A date with a time holds a blank, so it has to be typed between bars,
    // as "|5/3/2024 14:30|", to arrive here as one term.
    for (const QString &formato : {u"d/M/yyyy"_s, u"d/M/yyyy H:m"_s, u"d/M/yyyy H:m:s"_s}) {
        const QDateTime lido = QDateTime::fromString(termo, formato);
        if (lido.isValid())
            return formato.contains(u'H') ? lido.toString(u"yyyy-MM-dd HH:mm:ss"_s) : lido.toString(u"yyyy-MM-dd"_s);
    }
    return {};
}

// contador is the 1-based position of the next accepted value and matters only to "Entre": the
// first value is the lower bound, the second the upper, and from the third on the result is empty,
// which makes the caller drop the term.
QString Comparador(const QString &operador, int contador)
{
    if (operador == kEntre)
        return contador == 1 ? u" >= "_s : contador == 2 ? u" <= "_s : QString();
    if (operador == u"Maior"_s)
        return u" > "_s;
    if (operador == u"Maior ou Igual"_s)
        return u" >= "_s;
    if (operador == u"Menor"_s)
        return u" < "_s;
    if (operador == u"Menor ou Igual"_s)
        return u" <= "_s;
    return u" = "_s;   // "Igual", "Contém" or none
}

// An empty result means that this column cannot take the term, and the caller then leaves the
// column out. Numbers and dates share the path at the end, while text and Booleans return inside
// the switch and never touch contador.
QString CondicaoDoCampo(const TCampoPesquisa &campo, const QString &operador, const QString &termo, int &contador,
                        bool mysql)
{
    const QString &coluna = campo.origem;
    QString valor;
    switch (campo.grupo) {
    case TGrupoCampo::Texto:
        if (operador.isEmpty() || operador == u"Contém"_s)
            return u" "_s + coluna + (mysql ? u" like "_s : u" ilike "_s) + Aspas(u'%' + EscapaLike(termo) + u'%', mysql)
                   + u" "_s;
        if (operador == u"Igual"_s)
            return u" "_s + coluna + u" = "_s + Aspas(termo, mysql) + u" "_s;
        return {};
    case TGrupoCampo::Booleano: {
        const QString t = termo.toUpper();
        if (t == u"SIM"_s || t == u"TRUE"_s)
            return u" "_s + coluna + u" is true "_s;
        if (t == u"NÃO"_s || t == u"NAO"_s || t == u"FALSE"_s)
            return u" "_s + coluna + u" is false "_s;
        return {};
    }
    case TGrupoCampo::Numero: valor = NumeroSql(termo); break;
    case TGrupoCampo::Data:
        valor = DataSql(termo);
        if (!valor.isEmpty())
            valor = Aspas(valor, mysql);
        break;
    case TGrupoCampo::Nenhum: return {};
    }
    const QString comparador = Comparador(operador, contador);
    if (valor.isEmpty() || comparador.isEmpty())
        return {};
    // Counted only once a value was accepted, so in "abc 10 20" with "Entre" over a number the bad
    // term uses up no bound: 10 is still the lower and 20 the upper.
    ++contador;
    return u" "_s + coluna + comparador + valor + u" "_s;
}
} // namespace

// The group decides both the operators offered and how a typed term is checked. Unknown types are
// searched as text; blobs fall out of the switch to Nenhum and never produce a condition.
TGrupoCampo GrupoDoTipo(FieldType tipo)
{
    switch (tipo) {
    case FieldType::Unknown:
    case FieldType::String:
    case FieldType::Memo: return TGrupoCampo::Texto;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
    case FieldType::Float:
    case FieldType::BCD: return TGrupoCampo::Numero;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return TGrupoCampo::Data;
    case FieldType::Boolean: return TGrupoCampo::Booleano;
    case FieldType::Blob: break;
    }
    return TGrupoCampo::Nenhum;
}

// These texts are compared literally in Comparador and CondicaoDoCampo, so a rename has to be made
// there too. The first one is what CampoEscolhido preselects.
QStringList OperadoresDoGrupo(TGrupoCampo grupo)
{
    switch (grupo) {
    case TGrupoCampo::Texto: return {u"Contém"_s, u"Igual"_s};
    case TGrupoCampo::Numero:
    case TGrupoCampo::Data:
        return {u"Igual"_s, u"Maior"_s, u"Maior ou Igual"_s, u"Menor"_s, u"Menor ou Igual"_s, kEntre};
    case TGrupoCampo::Booleano:
    case TGrupoCampo::Nenhum: break;
    }
    return {};
}

// Labels serve as keys between the column list and the cached fields, so an arrow left on a sorted
// column would stop its label from matching.
QString RotuloLimpo(const QString &rotulo)
{
    QString limpo = rotulo;
    return limpo.remove(u" \u2193"_s).remove(u" \u2191"_s);
}

// A bar only switches the splitting off and on and is itself dropped: "ana |sao paulo|" gives
// "ana" and "sao paulo", and "a|b c|" gives the single term "ab c". A "*" between bars is kept.
// With no closing bar, the rest of the text belongs to one term.
QStringList TermosPesquisa(const QString &texto)
{
    QStringList termos;
    QString atual;
    bool entreBarras = false;
    for (const QChar c : texto.trimmed()) {
        if (c == u'|') {
            entreBarras = !entreBarras;
        } else if (!entreBarras && (c == u'*' || c.isSpace())) {
            if (!atual.isEmpty())
                termos << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    if (!atual.isEmpty())
        termos << atual;
    return termos;
}

QString CondicaoPesquisa(const std::vector<TCampoPesquisa> &campos, const QString &campoPesquisar,
                         const QString &operador, const QString &texto, bool mysql)
{
    QStringList partes;
    // Shared by all the terms, because "Entre" spreads its two bounds over two of them: "10 20"
    // becomes >= 10 and <= 20.
    int contador = 1;
    for (const QString &termo : TermosPesquisa(texto)) {
        QStringList condicoes;
        for (const TCampoPesquisa &campo : campos) {
            if (campoPesquisar != kTodos && campo.rotulo != campoPesquisar)
                continue;
            if (const QString c = CondicaoDoCampo(campo, operador, termo, contador, mysql); !c.isEmpty())
                condicoes << c;
        }
        // A term that no column can take adds nothing; an empty pair of parentheses would break
        // the statement.
        if (condicoes.isEmpty())
            continue;
        if (operador == kEntre)
            partes << condicoes.join(u" and "_s);
        else
            partes << u"( "_s + condicoes.join(u" or "_s) + u" )"_s;
    }
    return partes.join(u" and "_s);
}

// With 53 rows and 25 per page there are (53 + 24) / 25 = 3 pages; page 2 shows rows 26 to 50 and
// page 3 rows 51 to 53. A page size of zero or less is replaced by 25, which also keeps the
// division valid.
TPaginas CalculaPaginas(int totalRegistros, int paginaAtual, int itensPorPagina)
{
    TPaginas p;
    const int itens = itensPorPagina > 0 ? itensPorPagina : 25;
    // An empty result still has its one (empty) page.
    p.paginaTotal = qMax(1, (totalRegistros + itens - 1) / itens);
    const int a = qMax(1, paginaAtual);
    const int t = p.paginaTotal;
    if (totalRegistros == 0) {
        p.registroInicial = 0;
        p.registroFinal = 0;
    } else {
        p.registroInicial = a < 2 ? 1 : (a - 1) * itens + 1;
        p.registroFinal = a == t ? totalRegistros : qMin(totalRegistros, p.registroInicial + itens - 1);
    }
    // A window of five numbers keeps the current page in the middle except near the ends: of 10
    // pages, page 5 gives 3 to 7, page 2 gives 1 to 5 and page 9 gives 6 to 10. With only 3 pages
    // the numbers are -1 to 3, and MostraPaginas blanks those below 1.
    for (int i = 5; i >= 1; --i) {
        int numero;
        if (a > t - 3)
            numero = i + t - 5;
        else if (a <= 3)
            numero = i;
        else
            numero = i + a - 3;
        p.botoes[std::size_t(i - 1)] = numero;
    }
    return p;
}

TPaginacao::TPaginacao(QObject *parent) : QObject(parent) {}

void TPaginacao::SetCbCampoPesquisa(QComboBox *lista)
{
    m_cbCampo = lista;
    if (lista) {
        connect(lista, &QComboBox::currentIndexChanged, this, &TPaginacao::CampoEscolhido);
        lista->setCurrentIndex(0);
    }
}

// The operator list starts empty and disabled; CampoEscolhido fills it once a column is chosen.
// Signals are blocked so that clearing it does not run OperadorEscolhido.
void TPaginacao::SetCbOperadorPesquisa(QComboBox *lista)
{
    m_cbOperador = lista;
    if (lista) {
        connect(lista, &QComboBox::currentIndexChanged, this, &TPaginacao::OperadorEscolhido);
        const QSignalBlocker bloqueio(lista);
        lista->clear();
        lista->setEnabled(false);
    }
}

// Applies the remembered background text again, so the edit and its text can be set in either
// order.
void TPaginacao::SetEdtPesquisa(QLineEdit *edit)
{
    m_edtPesquisa = edit;
    SetFundoEdtPesquisa(m_fundoEdtPesquisa);
}

void TPaginacao::SetFundoEdtPesquisa(const QString &texto)
{
    m_fundoEdtPesquisa = texto;
    if (m_edtPesquisa && !texto.trimmed().isEmpty())
        m_edtPesquisa->setPlaceholderText(texto);
}

// Without a query or a connection the answer is false, and the SQL is then written in the other
// dialect.
bool TPaginacao::MySql() const
{
    return m_query && m_query->GetConnection() && m_query->GetConnection()->IsMySQL();
}

// A new page size moves every page boundary, so the list goes back to page 1. The text signal also
// covers a number typed into an editable list.
void TPaginacao::SetCbLimit(QComboBox *lista)
{
    m_cbLimit = lista;
    PaginaAtual = 1;
    if (lista) {
        connect(lista, &QComboBox::currentTextChanged, this, [this] {
            PaginaAtual = 1;
            ExecutaMostrandoErro([this] { AbrirLista(); });
        });
    }
}

// numero runs from 1 to 5, and at() throws outside that. The page is looked up at the click, not
// when connecting, because each load gives the button another number.
void TPaginacao::SetBtnPg(int numero, QPushButton *botao)
{
    const std::size_t i = std::size_t(numero - 1);
    m_botoes.at(i) = botao;
    if (botao)
        connect(botao, &QPushButton::clicked, this,
                [this, i] { ExecutaMostrandoErro([this, i] { VaiParaPagina(m_paginasBotoes[i]); }); });
}

int TPaginacao::ItensPorPagina() const
{
    bool ok = false;
    const int escolhido = m_cbLimit ? m_cbLimit->currentText().trimmed().toInt(&ok) : 0;
    if (ok && escolhido > 0)
        return escolhido;
    return ItensPorPaginaDefault > 0 ? ItensPorPaginaDefault : 25;
}

// The returned reference points to m_campos, which every call made with the query open rebuilds;
// do not hold it across another call.
const std::vector<TCampoPesquisa> &TPaginacao::CamposVisiveis()
{
    // The fields are read while the query is open and remembered for the steps that run with
    // it closed.
    if (m_query && m_query->Active() && m_query->FieldCount() > 0) {
        const QStringList origens = LeOrigens();
        m_campos.clear();
        for (int i = 0; i < m_query->FieldCount(); ++i) {
            const TField &campo = m_query->FieldAt(i);
            if (campo.Visible())
                m_campos.push_back({RotuloLimpo(campo.DisplayLabel()), origens.at(i), GrupoDoTipo(campo.DataType())});
        }
    }
    return m_campos;
}

QStringList OrigensDosCampos(const DataSet &consulta, const QString &sql, bool mysql)
{
    const std::vector<AnaliseSql::ItemSelecao> itens = AnaliseSql(sql, mysql).ListaSelecao();
    // Positions line up only when each select item yields exactly one field. An item such as "c.*"
    // expands to several, so the fields are then matched by name.
    const bool porPosicao = qsizetype(itens.size()) == consulta.FieldCount()
        && std::none_of(itens.begin(), itens.end(), [](const auto &item) { return item.todas; });
    QStringList origens;
    for (int i = 0; i < consulta.FieldCount(); ++i) {
        const TField &campo = consulta.FieldAt(i);
        QString origem = campo.Options().origin;
        if (origem.isEmpty() && porPosicao)
            origem = itens[std::size_t(i)].expressao;
        for (auto item = itens.begin(); origem.isEmpty() && item != itens.end(); ++item) {
            if (item->nome.compare(campo.FieldName(), Qt::CaseInsensitive) == 0)
                origem = item->expressao;
        }
        origens << (origem.isEmpty() ? campo.FieldName() : origem);
    }
    return origens;
}

QStringList TPaginacao::LeOrigens()
{
    // The query's current text may be wrapped by ConheceCampos, where the select list is just "*",
    // or carry a search and a LIMIT. The original statement is the one that still names the
    // columns.
    const QString sql = SqlOriginal.trimmed().isEmpty() ? m_query->SQLText() : SqlOriginal;
    const QStringList origens = OrigensDosCampos(*m_query, sql, MySql());
    m_origens.clear();
    for (int i = 0; i < m_query->FieldCount(); ++i) {
        const QString nome = m_query->FieldAt(i).FieldName().toCaseFolded();
        // When two fields share a name, the first one keeps the entry.
        if (!m_origens.contains(nome))
            m_origens.insert(nome, origens.at(i));
    }
    return origens;
}

QString TPaginacao::OrigemDoCampo(const QString &campo) const
{
    return m_origens.value(campo.toCaseFolded(), campo);
}

// The first call keeps the query's text as SqlOriginal and later ones put it back, so the search,
// ORDER BY and LIMIT of one load do not pile up on the next. To give the list another statement,
// SqlOriginal has to change as well. The callback runs last, with the plain statement in place.
void TPaginacao::PreparaSql()
{
    m_query->Close();
    if (!SqlOriginal.trimmed().isEmpty())
        m_query->SetSQL(SqlOriginal);
    else
        SqlOriginal = m_query->SQLText();
    if (PreencherParametros)
        PreencherParametros();
}

// The default column, the first ordering and the search all need the fields before the real open.
// Once some are cached this costs nothing.
void TPaginacao::ConheceCampos()
{
    if (!CamposVisiveis().empty())
        return;
    // Never opened: the statement runs once without rows to learn its fields.
    PreparaSql();
    m_query->SetSQL(u"select * from ( "_s + m_query->SQLText() + u" ) as q0 limit 0"_s);
    m_query->Open();
    // Called for its side effect: it fills the cache while the query is still open.
    CamposVisiveis();
    m_query->Close();
}

// The order of the steps matters. Defaults and ordering need the known fields, PreparaSql discards
// the previous load's additions, and the count must see the search but neither ORDER BY nor LIMIT,
// or it would count a single page.
void TPaginacao::AbrirLista()
{
    if (PaginaAtual == 0)
        PaginaAtual = 1;
    if (!m_query)
        return;
    ConheceCampos();
    AplicaPadroes();
    DefineOrdenacaoInicial();
    PreparaSql();
    AplicaPesquisa();
    ContaRegistros();
    m_query->SetSQL(ClausulasSql::DefineOrderBy(m_query->SQLText(), CampoOrdenacao, MySql()));
    if (MySql()) {
        // MySQL takes no expression after LIMIT.
        m_query->AddSQL(u"   LIMIT :itenspagina OFFSET :inicio   "_s);
        // Page 3 with 25 rows per page skips (3 - 1) * 25 = 50 rows. The other branch leaves the
        // same sum to the server.
        m_query->ParamByName(u"inicio"_s).SetValue((PaginaAtual - 1) * ItensPorPagina());
    } else {
        m_query->AddSQL(u"   LIMIT :itenspagina OFFSET( :pagina - 1) * :itenspagina   "_s);
        m_query->ParamByName(u"pagina"_s).SetValue(PaginaAtual);
    }
    m_query->ParamByName(u"itenspagina"_s).SetValue(ItensPorPagina());
    m_query->Open();
    MostraPaginas();
    PreencheColunas();
    if (DepoisAbrirLista)
        DepoisAbrirLista();
}

// Each default is used once and then cleared, so later loads keep the user's choice. The column
// goes first because CampoEscolhido fills the operator list in which the default operator is
// looked up.
void TPaginacao::AplicaPadroes()
{
    if (!CampoPesquisaPadrao.isEmpty() && m_cbCampo) {
        if (m_cbCampo->count() <= 1)
            PreencheColunas();
        const int i = m_cbCampo->findText(CampoPesquisaPadrao);
        // With signals blocked the handler is called by hand, so it runs exactly once even when
        // the index does not change. A label that is not found selects the first entry.
        const QSignalBlocker bloqueio(m_cbCampo);
        m_cbCampo->setCurrentIndex(qMax(0, i));
        CampoEscolhido();
    }
    CampoPesquisaPadrao.clear();
    if (!OperadorPadrao.isEmpty() && m_cbOperador && m_cbOperador->count() > 0) {
        const QSignalBlocker bloqueio(m_cbOperador);
        m_cbOperador->setCurrentIndex(qMax(0, m_cbOperador->findText(OperadorPadrao)));
        OperadorEscolhido();
    }
    OperadorPadrao.clear();
    if (!OrdenacaoPadrao.isEmpty()) {
        CampoOrdenacao = OrdenacaoPadrao;
        static const QRegularExpression direcao(u" (ASC|DESC)"_s, QRegularExpression::CaseInsensitiveOption);
        // CampoOrdenacao keeps the direction, but a field's origin has none: "c.nome DESC" must be
        // compared as "c.nome" to find its label.
        const QString origem = QString(OrdenacaoPadrao).remove(direcao);
        for (const TCampoPesquisa &campo : CamposVisiveis()) {
            if (campo.origem == origem)
                TextoCampoOrdenado = campo.rotulo;
        }
        OrdenacaoPadrao.clear();
    }
}

// Without an ORDER BY the server may return rows in any order, and pages could repeat or miss
// some. The first visible column is the fallback.
void TPaginacao::DefineOrdenacaoInicial()
{
    if (!CampoOrdenacao.isEmpty() || CamposVisiveis().empty())
        return;
    CampoOrdenacao = CamposVisiveis().front().origem;
    TextoCampoOrdenado = CamposVisiveis().front().rotulo;
}

void TPaginacao::AplicaPesquisa()
{
    if (TextoPesquisar.trimmed().isEmpty())
        return;
    if (m_cbCampo)
        CampoPesquisar = m_cbCampo->currentText();
    // A disabled list counts as no operator, which means "contains" for text and equality for
    // numbers and dates.
    OperadorPesquisa = m_cbOperador && m_cbOperador->isEnabled() ? m_cbOperador->currentText() : QString();
    const QString condicao = CondicaoPesquisa(CamposVisiveis(), CampoPesquisar, OperadorPesquisa, TextoPesquisar, MySql());
    if (!condicao.isEmpty())
        m_query->SetSQL(ClausulasSql::AdicionaWhere(m_query->SQLText(), condicao, MySql()));
}

// Counts the rows of the whole statement as a subquery, so grouping or DISTINCT in it is
// respected. The type is written ::Query because the member function Query() hides it inside this
// class.
void TPaginacao::ContaRegistros()
{
    if (!m_query->GetConnection())
        return;
    ::Query contagem(m_query->GetConnection());
    contagem.SetSQL(u"select count(*) as totalregistros from ( "_s + m_query->SQLText() + u" ) as q1"_s);
    // The screen's parameters count the same rows as they fetch.
    for (Param &p : contagem.GetParams()) {
        if (const Param *origem = m_query->FindParam(p.Name()))
            p = *origem;
    }
    contagem.Open();
    TotalRegistros = contagem.FieldByName(u"totalregistros"_s).AsInteger();
}

void TPaginacao::MostraPaginas()
{
    const TPaginas p = CalculaPaginas(TotalRegistros, PaginaAtual, ItensPorPagina());
    PaginaTotal = p.paginaTotal;
    RegistroInicial = p.registroInicial;
    RegistroFinal = p.registroFinal;
    TextoTotalRegistros = u"Mostrando de %1 até %2 de %3 registros"_s.arg(RegistroInicial).arg(RegistroFinal).arg(TotalRegistros);
    TextoTotalPagina = u"Pagina %1 / %2"_s.arg(PaginaAtual).arg(PaginaTotal);
    if (m_lbRegistros)
        m_lbRegistros->setText(TextoTotalRegistros);
    if (m_lbPagina)
        m_lbPagina->setText(TextoTotalPagina);
    // Kept for the click handlers set up in SetBtnPg, which read their page from here.
    m_paginasBotoes = p.botoes;
    for (std::size_t i = 0; i < m_botoes.size(); ++i) {
        QPushButton *botao = m_botoes[i];
        if (!botao)
            continue;
        const int numero = p.botoes[i];
        const bool existe = numero >= 1 && numero <= PaginaTotal;
        botao->setText(existe ? QString::number(numero) : QString());
        botao->setEnabled(existe);
        QFont fonte = botao->font();
        fonte.setBold(numero == PaginaAtual);
        botao->setFont(fonte);
    }
}

void TPaginacao::PreencheColunas()
{
    if (!m_cbCampo)
        return;
    const QString anterior = m_cbCampo->currentText();
    const QSignalBlocker bloqueio(m_cbCampo);
    m_cbCampo->clear();
    m_cbCampo->addItem(kTodos);
    for (const TCampoPesquisa &campo : CamposVisiveis())
        m_cbCampo->addItem(campo.rotulo);
    m_cbCampo->setCurrentIndex(qMax(0, m_cbCampo->findText(anterior)));
}

void TPaginacao::CampoEscolhido()
{
    if (m_edtPesquisa) {
        m_edtPesquisa->clear();
        m_edtPesquisa->setPlaceholderText(u"  "_s);
    }
    CampoPesquisar.clear();
    if (!m_cbOperador)
        return;
    const QSignalBlocker bloqueio(m_cbOperador);
    m_cbOperador->clear();
    m_cbOperador->setEnabled(false);
    const QString escolhido = m_cbCampo ? m_cbCampo->currentText() : kTodos;
    if (escolhido == kTodos)
        return;
    for (const TCampoPesquisa &campo : CamposVisiveis()) {
        if (campo.rotulo == escolhido) {
            const QStringList operadores = OperadoresDoGrupo(campo.grupo);
            m_cbOperador->addItems(operadores);
            if (!operadores.isEmpty()) {
                m_cbOperador->setEnabled(true);
                m_cbOperador->setCurrentIndex(0);
            }
            return;
        }
    }
}

// For "Entre" the placeholder names both bounds, which are typed in that order and separated by a
// blank.
void TPaginacao::OperadorEscolhido()
{
    CampoPesquisar.clear();
    if (!m_edtPesquisa)
        return;
    m_edtPesquisa->clear();
    const QString coluna = m_cbCampo ? m_cbCampo->currentText() : QString();
    const bool entre = m_cbOperador && m_cbOperador->currentText() == kEntre;
    m_edtPesquisa->setPlaceholderText(entre ? u"De: "_s + coluna + u" Até: "_s + coluna : u"  "_s);
}

// The edit's text takes effect only here, so typing alone filters nothing. An empty edit removes
// the search, since AplicaPesquisa adds no condition for blank text.
void TPaginacao::AdicionaPesquisa()
{
    TextoPesquisar = m_edtPesquisa ? m_edtPesquisa->text() : QString();
    PaginaAtual = 1;
    AbrirLista();
}

// The number is not checked here: the page buttons are enabled only for existing pages, and the
// Ir_ methods work out theirs from the last load.
void TPaginacao::VaiParaPagina(int pagina)
{
    PaginaAtual = pagina;
    AbrirLista();
}

void TPaginacao::Ir_Primeira()
{
    VaiParaPagina(1);
}

void TPaginacao::Ir_Anterior()
{
    VaiParaPagina(qMax(1, PaginaAtual - 1));
}

// Before the first load PaginaTotal is 0, so this asks for page 0, which AbrirLista turns into
// page 1.
void TPaginacao::Ir_Proxima()
{
    VaiParaPagina(qMin(PaginaTotal, PaginaAtual + 1));
}

void TPaginacao::Ir_Ultima()
{
    VaiParaPagina(PaginaTotal);
}

// Removes the search, ordering and LIMIT from the query's text without reopening it. Before
// SqlOriginal is known it does nothing.
void TPaginacao::RestoreSqlQuery()
{
    if (m_query && !SqlOriginal.trimmed().isEmpty())
        m_query->SetSQL(SqlOriginal);
}
