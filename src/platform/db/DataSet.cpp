/*
 * Puts an editable, filtered and sorted view over the rows a Query fetched. Each row has an id,
 * its index in m_info, which stays the same while its position in m_linhas changes; m_ids runs
 * parallel to m_linhas, and rows the filter hides wait in m_ocultas with their ids in
 * m_idsOcultas. Edit and the insert methods work on m_buffer; Post moves it into the row in memory
 * and lists the id in m_pendentes, from which CancelUpdates undoes it. Moving the cursor, sorting,
 * filtering and refreshing post an edit in progress first. Attached data sources hear of changes
 * through Notifica.
 */
#include "DataSet.h"

#include "DataSetCatalogo.h"
#include "DataSetValores.h"
#include "DataSource.h"
#include "FiltroExpressao.h"

#include "Exception.h"

#include <algorithm>
#include <numeric>
#include <utility>

using namespace Qt::StringLiterals;

DataSet::DataSet(Connection *conexao) : Query(conexao)
{
    m_valorProprio = true;
}

DataSet::~DataSet()
{
    // Walks a copy of the list, so a source that detaches itself during the call does not
    // invalidate the loop.
    for (DataSource *fonte : std::vector<DataSource *>(m_fontes))
        fonte->DataSetDestruido();
}

TDataSetState DataSet::State() const
{
    return Active() ? m_estado : TDataSetState::Inactive;
}

TField *DataSet::FindField(const QString &nome) const
{
    const Field *campo = Query::FindField(nome);
    // The editable fields are built in the order of the Query's own, so one index serves both.
    // Before PreparaLinhas has built them the name counts as not found.
    if (!campo || std::size_t(campo->Index()) >= m_camposEditaveis.size())
        return nullptr;
    return m_camposEditaveis[std::size_t(campo->Index())].get();
}

TField &DataSet::FieldByName(const QString &nome) const
{
    if (TField *campo = FindField(nome))
        return *campo;
    throw Exception(u"Campo \"%1\" não encontrado."_s.arg(nome));
}

// Keyed without regard to case, and created when missing. Limpa leaves the options alone, so they
// can be set before opening and outlive a close.
TFieldOptions &DataSet::FieldOptions(const QString &nome)
{
    return m_opcoes[nome.toCaseFolded()];
}

void DataSet::ExigeAberto() const
{
    if (!Active())
        throw Exception(u"Não é possível executar esta operação com os dados fechados."_s);
}

void DataSet::Dispara(const TDataSetEventos::Evento &evento)
{
    if (evento)
        evento(*this);
}

void DataSet::Anexa(DataSource *fonte)
{
    if (std::find(m_fontes.begin(), m_fontes.end(), fonte) == m_fontes.end())
        m_fontes.push_back(fonte);
}

void DataSet::Desanexa(DataSource *fonte)
{
    std::erase(m_fontes, fonte);
}

void DataSet::Notifica(TEventoDados evento, TField *campo)
{
    // With controls disabled only changes of state get through; EnableControls makes up for the
    // rest with a single Conjunto.
    if (ControlsDisabled() && evento != TEventoDados::Estado)
        return;
    for (DataSource *fonte : std::vector<DataSource *>(m_fontes))
        fonte->Recebe(evento, campo);
}

void DataSet::DisableControls()
{
    Query::DisableControls();
}

void DataSet::EnableControls()
{
    // Disabling nests, so the sources are told only by the call that really turns the controls on
    // again.
    const bool estavaDesligado = ControlsDisabled();
    Query::EnableControls();
    if (estavaDesligado && !ControlsDisabled())
        Notifica(TEventoDados::Conjunto);
}

void DataSet::AoMudarComando()
{
    Limpa();
}

// Drops the rows and what hangs on them, changes not yet applied included. The sort text, the
// filter settings and the field options stay, and the next opening uses them again.
void DataSet::Limpa()
{
    m_semEscolha = false;
    m_estado = TDataSetState::Inactive;
    m_camposEditaveis.clear();
    m_ids.clear();
    m_ocultas.clear();
    m_idsOcultas.clear();
    m_info.clear();
    m_pendentes.clear();
    m_buffer.clear();
    m_bufferAtribuidos.clear();
    m_expressao.reset();
}

// ---------------------------------------------------------------------------------------------
// Opening

void DataSet::Open()
{
    if (Active())
        return;
    Dispara(m_eventos.BeforeOpen);
    Query::Open();
    Notifica(TEventoDados::Estado);
    Notifica(TEventoDados::Conjunto);
    Dispara(m_eventos.AfterOpen);
    Dispara(m_eventos.AfterScroll);
}

// Also when the dataset is opened as a plain Query: the fields, the rows' records and the
// view are always ready once it is open.
void DataSet::AoAbrir()
{
    // A filter that does not compile or a sort on an unknown field fails here; closing again keeps
    // a half-prepared dataset from staying open.
    try {
        PreparaLinhas();
        Reorganiza(std::nullopt);
    } catch (...) {
        Query::Close();
        throw;
    }
}

void DataSet::AoFechar()
{
    Limpa();
}

void DataSet::PreparaLinhas()
{
    m_camposEditaveis.clear();
    for (const auto &campo : m_campos)
        m_camposEditaveis.push_back(std::make_unique<TField>(*this, *campo, FieldOptions(campo->FieldName())));
    // Ids start as the fetch positions 0, 1, 2 and so on. The same number as `ordem` lets Ordena
    // return to the fetched order when no sort key decides.
    m_ids.resize(m_linhas.size());
    std::iota(m_ids.begin(), m_ids.end(), 0);
    m_info.resize(m_linhas.size());
    for (std::size_t i = 0; i < m_info.size(); ++i)
        m_info[i].ordem = double(i);
    m_estado = TDataSetState::Browse;
    m_chaves = LeTextoOrdenacao(m_indice);
    // Called only for its exception: a sort field that the result lacks stops the opening before
    // any sorting.
    for (const TChaveOrdenacao &chave : m_chaves)
        FieldByName(chave.campo);
    m_expressao = CompilaFiltro();
}

void DataSet::Close()
{
    if (!Active())
        return;
    Dispara(m_eventos.BeforeClose);
    Query::Close();
    Notifica(TEventoDados::Estado);
    Notifica(TEventoDados::Conjunto);
    Dispara(m_eventos.AfterClose);
}

// Runs the query again and looks for the same record by its key values, falling back on the record
// number when there is no usable key or no match.
void DataSet::Refresh()
{
    ExigeAberto();
    CheckBrowseMode();
    const QStringList chaves = KeyFields();
    QVariantList valoresChave;
    // With no rows, or a key field absent from the result, the list stays shorter than `chaves`,
    // and the size test below then skips the search.
    for (const QString &chave : chaves) {
        if (m_linhas.empty() || !FindField(chave))
            break;
        valoresChave << FieldByName(chave).Value();
    }
    const int numero = RecNo();
    const bool semEscolha = m_semEscolha;
    try {
        Query::Open();
    } catch (...) {
        Query::Close();
        Notifica(TEventoDados::Estado);
        Notifica(TEventoDados::Conjunto);
        throw;
    }
    bool achou = false;
    if (!valoresChave.isEmpty() && valoresChave.size() == chaves.size()) {
        // Only visible rows are searched, so a record that the filter now hides counts as gone.
        for (std::size_t i = 0; i < m_linhas.size() && !achou; ++i) {
            achou = true;
            for (int k = 0; k < chaves.size() && achou; ++k) {
                const Field &f = FieldByName(chaves[k]);
                achou = DataSetValores::Iguais(f.DataType(), m_linhas[i][std::size_t(f.Index())], valoresChave[k]);
            }
            if (achou)
                m_atual = int(i);
        }
    }
    // The base method is called directly: this class's own would send Registro and fire
    // AfterScroll ahead of the notifications below, and would clear m_semEscolha.
    if (!achou)
        Query::SetRecNo(numero);
    // The row gone, no other one is taken for it; none chosen before, none is now.
    m_semEscolha = semEscolha || (!achou && !valoresChave.isEmpty() && valoresChave.size() == chaves.size());
    Notifica(TEventoDados::Conjunto);
    Dispara(m_eventos.AfterScroll);
}

void DataSet::Escolhe()
{
    if (!m_semEscolha)
        return;
    m_semEscolha = false;
    Notifica(TEventoDados::Registro);
}

// Leaves the cursor where it is but marks that no record is chosen; a later cursor movement or
// Escolhe lifts the mark.
void DataSet::Desescolhe()
{
    if (m_semEscolha || !Active())
        return;
    m_semEscolha = true;
    Notifica(TEventoDados::Registro);
}

// ---------------------------------------------------------------------------------------------
// View: filter and sort

void DataSet::Reorganiza(std::optional<int> idAtual, bool ordena)
{
    // The id must be read before the filter and the sort shift the positions; by it the cursor
    // follows its row.
    if (!idAtual && m_atual >= 0 && std::size_t(m_atual) < m_ids.size())
        idAtual = m_ids[std::size_t(m_atual)];
    AplicaFiltro();
    if (ordena)
        Ordena();
    // When that row is no longer visible, the cursor keeps its position, cut to the last row:
    // position 7 with 5 rows left becomes 4. Without rows it becomes -1.
    const auto posicao = idAtual ? PosicaoDoId(*idAtual) : std::nullopt;
    if (posicao)
        m_atual = *posicao;
    else
        m_atual = std::min(std::max(m_atual, 0), int(m_linhas.size()) - 1);
    m_bof = m_eof = m_linhas.empty();
}

void DataSet::AplicaFiltro()
{
    if (!m_expressao && m_ocultas.empty())
        return;
    // Hidden rows come back first, since the new filter may accept them. They go to the end, out
    // of order, so a sort has to follow whenever there were any.
    for (std::size_t i = 0; i < m_ocultas.size(); ++i) {
        m_linhas.push_back(std::move(m_ocultas[i]));
        m_ids.push_back(m_idsOcultas[i]);
    }
    m_ocultas.clear();
    m_idsOcultas.clear();
    if (!m_expressao)
        return;
    // The rows are judged in the order of their ids, which is (but for rows added later) the
    // order they lie in memory: a sorted view would read memory out of order, row after row.
    // What each row reads is asked for some rows ahead, so the waits that remain overlap.
    std::vector<int> posicao(m_info.size(), -1);
    // Inverts m_ids: for each id, the position of its row. Ids without a row, such as deleted
    // ones, keep -1 and are left out of `porId`.
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        posicao[std::size_t(m_ids[i])] = int(i);
    std::vector<int> porId;
    porId.reserve(m_ids.size());
    for (const int i : posicao)
        if (i >= 0)
            porId.push_back(i);
    std::vector<char> passa(m_linhas.size());
    constexpr std::size_t kAdiante = 16;
    for (std::size_t n = 0; n < porId.size(); ++n) {
        // Two stages: the row's array of values is requested 32 rows ahead, so that it is likely
        // in cache when Antecipa gets that row 16 rows ahead.
        if (n + 2 * kAdiante < porId.size())
            __builtin_prefetch(m_linhas[std::size_t(porId[n + 2 * kAdiante])].data());
        if (n + kAdiante < porId.size())
            m_expressao->Antecipa(m_linhas[std::size_t(porId[n + kAdiante])]);
        const std::size_t i = std::size_t(porId[n]);
        // A record still being inserted is kept whatever the filter says, as its row holds only
        // nulls until Post.
        passa[i] = m_info[std::size_t(m_ids[i])].situacao == Situacao::Provisoria || m_expressao->Aceita(m_linhas[i]);
    }
    std::vector<Linha> visiveis;
    std::vector<int> ids;
    // Splitting by position, not by id, keeps the rows that stay in the order they had.
    for (std::size_t i = 0; i < m_linhas.size(); ++i) {
        (passa[i] ? visiveis : m_ocultas).push_back(std::move(m_linhas[i]));
        (passa[i] ? ids : m_idsOcultas).push_back(m_ids[i]);
    }
    m_linhas = std::move(visiveis);
    m_ids = std::move(ids);
}

// Sorts a list of positions and then moves each row once, which spares moving whole rows at every
// step of the sort.
void DataSet::Ordena()
{
    struct Chave { int indice; FieldType tipo; bool decrescente; };
    std::vector<Chave> chaves;
    for (const TChaveOrdenacao &c : m_chaves) {
        const Field &f = FieldByName(c.campo);
        chaves.push_back({f.Index(), f.DataType(), c.decrescente});
    }
    std::vector<int> ordem(m_linhas.size());
    std::iota(ordem.begin(), ordem.end(), 0);
    std::sort(ordem.begin(), ordem.end(), [&](int a, int b) {
        for (const Chave &c : chaves) {
            const int r = DataSetValores::Compara(c.tipo, m_linhas[std::size_t(a)][std::size_t(c.indice)],
                                                  m_linhas[std::size_t(b)][std::size_t(c.indice)]);
            if (r != 0)
                return c.decrescente ? r > 0 : r < 0;
        }
        // Rows equal in all keys go by `ordem`; std::sort does not preserve the order of equals,
        // so without it they could change places at each sort. With no keys, this alone gives the
        // order.
        return m_info[std::size_t(m_ids[std::size_t(a)])].ordem < m_info[std::size_t(m_ids[std::size_t(b)])].ordem;
    });
    if (std::is_sorted(ordem.begin(), ordem.end()))
        return;
    std::vector<Linha> linhas;
    std::vector<int> ids;
    linhas.reserve(ordem.size());
    ids.reserve(ordem.size());
    for (int i : ordem) {
        linhas.push_back(std::move(m_linhas[std::size_t(i)]));
        ids.push_back(m_ids[std::size_t(i)]);
    }
    m_linhas = std::move(linhas);
    m_ids = std::move(ids);
}

// Empty when the row is not in view, whether hidden by the filter or removed.
std::optional<int> DataSet::PosicaoDoId(int id) const
{
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end())
        return std::nullopt;
    return int(it - m_ids.begin());
}

void DataSet::SetIndexFieldNames(const QString &texto)
{
    const QList<TChaveOrdenacao> chaves = LeTextoOrdenacao(texto);
    // While closed the text is only kept; its fields are checked at the next opening.
    if (!Active()) {
        m_indice = texto;
        return;
    }
    // Names are checked before the edit is posted and before anything is stored, so a wrong one
    // leaves the present sort in force.
    for (const TChaveOrdenacao &chave : chaves)
        FieldByName(chave.campo);
    CheckBrowseMode();
    m_indice = texto;
    m_chaves = chaves;
    Reorganiza(std::nullopt);
    Notifica(TEventoDados::Conjunto);
}

template<typename T>
void DataSet::MudaFiltro(T &membro, const T &valor)
{
    if (membro == valor)
        return;
    // The new value goes into the member first because CompilaFiltro reads the members. If
    // compiling fails, or posting the open edit is refused, the old value returns and the setting
    // still matches the view.
    const T anterior = std::exchange(membro, valor);
    try {
        AplicaNovoFiltro();
    } catch (...) {
        membro = anterior;
        throw;
    }
}

void DataSet::SetFilter(const QString &texto)
{
    MudaFiltro(m_filtro, texto);
}

void DataSet::SetFiltered(bool ligado)
{
    MudaFiltro(m_filtrado, ligado);
}

void DataSet::SetFilterCaseInsensitive(bool semCaixa)
{
    MudaFiltro(m_filtroSemCaixa, semCaixa);
}

// Null stands for no filter: switched off, or a blank text. Field names are resolved to index and
// type here, once, and not for each row.
std::unique_ptr<TFiltroExpressao> DataSet::CompilaFiltro() const
{
    if (!m_filtrado || m_filtro.trimmed().isEmpty())
        return nullptr;
    return std::make_unique<TFiltroExpressao>(
        m_filtro,
        [this](const QString &nome) -> std::optional<TFiltroExpressao::CampoFiltro> {
            if (const Field *f = Query::FindField(nome))
                return TFiltroExpressao::CampoFiltro{f->Index(), f->DataType()};
            return std::nullopt;
        },
        m_filtroSemCaixa);
}

void DataSet::AplicaNovoFiltro()
{
    if (!Active())
        return;
    // Compiled before the edit is posted and before m_expressao is replaced, so a faulty text
    // changes neither.
    std::unique_ptr<TFiltroExpressao> expressao = CompilaFiltro();
    // Not filtered before nor after: the view stays as it is.
    if (!expressao && !m_expressao && m_ocultas.empty())
        return;
    CheckBrowseMode();
    m_expressao = std::move(expressao);
    // The view is in order; a filter that only takes rows out of it keeps that order.
    Reorganiza(std::nullopt, !m_ocultas.empty());
    Notifica(TEventoDados::Conjunto);
}

// ---------------------------------------------------------------------------------------------
// Cursor

void DataSet::MoveCursor(const std::function<void()> &movimento)
{
    // The path shared by the cursor methods: the open edit is posted, and if that throws the
    // cursor does not move.
    ExigeAberto();
    CheckBrowseMode();
    const int antes = m_atual;
    movimento();
    // Put on a record, even the one it was on: that record is the chosen one.
    const bool escolheu = m_semEscolha;
    m_semEscolha = false;
    // AfterScroll fires only for a real change of position. Staying on the same row still sends
    // Registro when that row has just become the chosen one.
    if (m_atual != antes) {
        Notifica(TEventoDados::Registro);
        Dispara(m_eventos.AfterScroll);
    } else if (escolheu) {
        Notifica(TEventoDados::Registro);
    }
}

void DataSet::First()
{
    MoveCursor([this] { Query::First(); });
}

void DataSet::Next()
{
    MoveCursor([this] { Query::Next(); });
}

void DataSet::Prior()
{
    MoveCursor([this] { Query::Prior(); });
}

void DataSet::Last()
{
    MoveCursor([this] { Query::Last(); });
}

void DataSet::SetRecNo(int numero)
{
    MoveCursor([this, numero] { Query::SetRecNo(numero); });
}

// Searches the visible rows from the first one, wherever the cursor is, and moves only on a match.
bool DataSet::Locate(const QString &campos, const QVariantList &valores, TLocateOptions opcoes)
{
    ExigeAberto();
    const QStringList nomes = campos.split(u';', Qt::SkipEmptyParts);
    // Empty parts of the list are dropped before counting: "A;;B" is two fields and needs two
    // values.
    if (nomes.size() != valores.size())
        throw Exception(u"A quantidade de valores não corresponde aos campos \"%1\"."_s.arg(campos));
    struct Alvo { int indice; FieldType tipo; QVariant valor; };
    std::vector<Alvo> alvos;
    for (int i = 0; i < nomes.size(); ++i) {
        const Field &f = FieldByName(nomes[i].trimmed());
        const auto valor = DataSetValores::Converte(f.DataType(), valores[i]);
        // A value that cannot be converted to the field's type can match no row, so the answer is
        // given before an open edit is posted.
        if (!valor)
            return false;
        alvos.push_back({f.Index(), f.DataType(), *valor});
    }
    CheckBrowseMode();
    const auto confere = [&](const Linha &linha) {
        for (const Alvo &a : alvos) {
            const QVariant &v = linha[std::size_t(a.indice)];
            const bool texto = a.tipo == FieldType::String || a.tipo == FieldType::Memo;
            // Nulls are left to Iguais even in a partial search: a null turns into an empty text,
            // and every text starts with that, so it would match any non-null row.
            if (opcoes.partialKey && texto && !v.isNull() && !a.valor.isNull()) {
                if (!v.toString().startsWith(a.valor.toString(),
                                             opcoes.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive))
                    return false;
            } else if (!DataSetValores::Iguais(a.tipo, v, a.valor, opcoes.caseInsensitive)) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t i = 0; i < m_linhas.size(); ++i) {
        if (confere(m_linhas[i])) {
            // Positions count from 0 and record numbers from 1.
            MoveCursor([this, i] { Query::SetRecNo(int(i) + 1); });
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Editing

const QVariant &DataSet::ValorDoCampo(int indice) const
{
    // During an edit or insert the buffer answers, because the row itself keeps its former values
    // until Post.
    if (Active() && (m_estado == TDataSetState::Edit || m_estado == TDataSetState::Insert)
        && std::size_t(indice) < m_buffer.size())
        return m_buffer[std::size_t(indice)];
    return Query::ValorDoCampo(indice);
}

QVariant DataSet::ValorNaLinha(int linha, int campo) const
{
    if (linha == m_atual)
        return ValorDoCampo(campo);
    if (linha < 0 || std::size_t(linha) >= m_linhas.size())
        return {};
    return m_linhas[std::size_t(linha)][std::size_t(campo)];
}

// The value from before the changes not yet applied. A record added since the opening has none, so
// the result is null; an unchanged row gives its own value, which an open edit has not touched.
QVariant DataSet::ValorAntigo(int campo) const
{
    if (!Active() || m_estado == TDataSetState::Insert || m_atual < 0 || std::size_t(m_atual) >= m_linhas.size())
        return {};
    const InfoLinha &info = m_info[std::size_t(m_ids[std::size_t(m_atual)])];
    switch (info.situacao) {
    case Situacao::Modificada: return info.original[std::size_t(campo)];
    case Situacao::Inserida:
    case Situacao::Provisoria: return {};
    default: return m_linhas[std::size_t(m_atual)][std::size_t(campo)];
    }
}

void DataSet::GravaValor(TField &campo, const QVariant &valor)
{
    if (State() != TDataSetState::Edit && State() != TDataSetState::Insert)
        throw Exception(u"O campo \"%1\" só pode ser alterado em edição ou inclusão."_s.arg(campo.DisplayLabel()));
    if (campo.ReadOnly())
        throw Exception(u"O campo \"%1\" não pode ser alterado."_s.arg(campo.DisplayLabel()));
    const auto convertido = DataSetValores::Converte(campo.DataType(), valor);
    if (!convertido)
        throw Exception(u"\"%1\" não é um valor válido para o campo \"%2\"."_s.arg(DataSetValores::Texto(valor),
                                                                                  campo.DisplayLabel()));
    m_buffer[std::size_t(campo.Index())] = *convertido;
    // Remembers that the column was set, even to null; Post hands these marks to the inserted
    // record.
    m_bufferAtribuidos[std::size_t(campo.Index())] = true;
    Notifica(TEventoDados::Campo, &campo);
}

void DataSet::Edit()
{
    ExigeAberto();
    if (m_estado == TDataSetState::Edit || m_estado == TDataSetState::Insert)
        return;
    // With no row to edit, Edit starts a new record instead.
    if (m_linhas.empty()) {
        Append();
        return;
    }
    Dispara(m_eventos.BeforeEdit);
    // The whole row is copied, so cancelling needs no more than dropping the buffer. This comes
    // after BeforeEdit, so an exception there leaves the dataset browsing.
    m_buffer = m_linhas[std::size_t(m_atual)];
    m_bufferAtribuidos.assign(m_buffer.size(), false);
    m_estado = TDataSetState::Edit;
    Notifica(TEventoDados::Estado);
    Dispara(m_eventos.AfterEdit);
}

void DataSet::Append()
{
    ExigeAberto();
    CheckBrowseMode();
    NovoRegistro(int(m_linhas.size()));
}

void DataSet::Insert()
{
    ExigeAberto();
    CheckBrowseMode();
    // On an empty dataset m_atual may be -1, and the new row then goes to position 0.
    NovoRegistro(std::max(m_atual, 0));
}

void DataSet::NovoRegistro(int posicao)
{
    Dispara(m_eventos.BeforeInsert);
    // Entries are not removed from m_info when a row is deleted or discarded; the next id is
    // therefore its size, and older ids stay valid.
    const int id = int(m_info.size());
    InfoLinha info;
    info.situacao = Situacao::Provisoria;
    double maior = -1;
    // All entries count, those of hidden and deleted rows too, so an appended row comes after
    // them: with 0, 1 and 2 in use it gets 3, and with none, 0.
    for (const InfoLinha &i : m_info)
        maior = std::max(maior, i.ordem);
    if (std::size_t(posicao) >= m_linhas.size()) {
        info.ordem = maior + 1;
    } else {
        // The middle between the neighbours, so no other row needs a new number: between 2 and 3
        // it is 2.5, and before a first row of 0 it is -0.5.
        const double aqui = m_info[std::size_t(m_ids[std::size_t(posicao)])].ordem;
        const double antes = posicao > 0 ? m_info[std::size_t(m_ids[std::size_t(posicao - 1)])].ordem : aqui - 1;
        info.ordem = (antes + aqui) / 2;
    }
    m_info.push_back(std::move(info));
    m_atualAntesDeInserir = m_atual;
    m_linhas.insert(m_linhas.begin() + posicao, Linha(std::size_t(FieldCount())));
    m_ids.insert(m_ids.begin() + posicao, id);
    m_atual = posicao;
    m_bof = m_eof = false;
    m_buffer.assign(std::size_t(FieldCount()), QVariant());
    m_bufferAtribuidos.assign(std::size_t(FieldCount()), false);
    // State and buffer must be ready before OnNewRecord, since GravaValor refuses a value outside
    // edit or insert.
    m_estado = TDataSetState::Insert;
    try {
        PreencheDefaults();
        Dispara(m_eventos.OnNewRecord);
    } catch (...) {
        // The sources have not heard of the new row yet, so it can be taken out without telling
        // them.
        DescartaNovo();
        throw;
    }
    Notifica(TEventoDados::Estado);
    Notifica(TEventoDados::Conjunto);
    Dispara(m_eventos.AfterInsert);
}

// Expects m_atual to be on the new row. Its m_info entry remains without a row, and the cursor
// returns to where it was before the insert.
void DataSet::DescartaNovo()
{
    m_linhas.erase(m_linhas.begin() + m_atual);
    m_ids.erase(m_ids.begin() + m_atual);
    m_atual = std::min(m_atualAntesDeInserir, int(m_linhas.size()) - 1);
    m_bof = m_eof = m_linhas.empty();
    EncerraEdicao();
}

void DataSet::EncerraEdicao()
{
    m_estado = TDataSetState::Browse;
    m_buffer.clear();
    m_bufferAtribuidos.clear();
}

// Each id is listed once, in the order of its first change, however often the row is posted.
void DataSet::Registra(int id)
{
    if (std::find(m_pendentes.begin(), m_pendentes.end(), id) == m_pendentes.end())
        m_pendentes.push_back(id);
}

// An exception from Post passes through and stops the operation that called this.
void DataSet::CheckBrowseMode()
{
    if (State() == TDataSetState::Edit || State() == TDataSetState::Insert)
        Post();
}

void DataSet::Post()
{
    ExigeAberto();
    if (m_estado != TDataSetState::Edit && m_estado != TDataSetState::Insert)
        return;
    // Sent while the state still accepts values, so what a source writes in response reaches the
    // buffer and the checks below.
    Notifica(TEventoDados::Atualiza);
    Dispara(m_eventos.BeforePost);
    // Checked after BeforePost, which may still fill a field. A refusal leaves the edit open with
    // its buffer intact.
    for (int i = 0; i < FieldCount(); ++i) {
        const TField &campo = FieldAt(i);
        if (campo.Required() && m_buffer[std::size_t(i)].isNull())
            throw Exception(u"O campo \"%1\" deve ser informado."_s.arg(campo.DisplayLabel()));
    }
    const int id = m_ids[std::size_t(m_atual)];
    InfoLinha &info = m_info[std::size_t(id)];
    Linha &linha = m_linhas[std::size_t(m_atual)];
    if (m_estado == TDataSetState::Insert) {
        info.situacao = Situacao::Inserida;
        info.atribuidos = m_bufferAtribuidos;
        linha = std::move(m_buffer);
        Registra(id);
    } else {
        // An appended record not applied yet is inserted with every column set on it so far.
        if (info.situacao == Situacao::Inserida) {
            for (std::size_t i = 0; i < m_bufferAtribuidos.size(); ++i)
                if (m_bufferAtribuidos[i])
                    info.atribuidos[i] = true;
        }
        // An edit that changed no value leaves the row as it was and lists nothing as pending.
        bool mudou = false;
        for (int i = 0; i < FieldCount() && !mudou; ++i)
            mudou = !MesmoValor(FieldAt(i).DataType(), linha[std::size_t(i)], m_buffer[std::size_t(i)]);
        if (mudou) {
            // The original is saved at the first change only: a value posted as 20 and then 30
            // over a fetched 10 keeps 10. Going back to 10 by hand still leaves the row
            // Modificada.
            if (info.situacao == Situacao::Inalterada) {
                info.original = linha;
                info.situacao = Situacao::Modificada;
            }
            linha = std::move(m_buffer);
            Registra(id);
        }
    }
    EncerraEdicao();
    // New values can move the row or hide it; given the id, the cursor follows the row while it is
    // visible. Without filter or sort the row is already in place.
    if (m_expressao || !m_chaves.isEmpty())
        Reorganiza(id);
    Notifica(TEventoDados::Estado);
    Notifica(TEventoDados::Conjunto);
    Dispara(m_eventos.AfterPost);
}

// Stricter than Iguais, so that no change is lost: null equals only null, and a String must match
// exactly, even where Iguais would overlook the difference.
bool DataSet::MesmoValor(FieldType tipo, const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return DataSetValores::Iguais(tipo, a, b) && (tipo != FieldType::String || a.toString() == b.toString());
}

void DataSet::Cancel()
{
    if (State() == TDataSetState::Insert) {
        DescartaNovo();
        Notifica(TEventoDados::Estado);
        Notifica(TEventoDados::Conjunto);
        Dispara(m_eventos.AfterCancel);
    } else if (State() == TDataSetState::Edit) {
        // Only the buffer is dropped, as the row was never touched; the set of rows is the same,
        // so Registro is enough.
        EncerraEdicao();
        Notifica(TEventoDados::Estado);
        Notifica(TEventoDados::Registro);
        Dispara(m_eventos.AfterCancel);
    }
}

void DataSet::Delete()
{
    ExigeAberto();
    // Deleting a record still being inserted amounts to cancelling it.
    if (m_estado == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_linhas.empty())
        throw Exception(u"Não há registro para excluir."_s);
    Dispara(m_eventos.BeforeDelete);
    if (m_estado == TDataSetState::Edit) {
        EncerraEdicao();
        Notifica(TEventoDados::Estado);
    }
    const int id = m_ids[std::size_t(m_atual)];
    InfoLinha &info = m_info[std::size_t(id)];
    // A record added and not applied yet leaves nothing to delete elsewhere, so it also leaves the
    // pending list.
    if (info.situacao == Situacao::Inserida) {
        std::erase(m_pendentes, id);
        info.situacao = Situacao::Provisoria;
    } else {
        // The row is about to leave m_linhas, and CancelUpdates rebuilds it from this copy. A
        // modified row already holds its fetched values there, and they must not be overwritten.
        if (info.situacao == Situacao::Inalterada)
            info.original = m_linhas[std::size_t(m_atual)];
        info.situacao = Situacao::Excluida;
        Registra(id);
    }
    m_linhas.erase(m_linhas.begin() + m_atual);
    m_ids.erase(m_ids.begin() + m_atual);
    // The cursor keeps its position and so lands on the following row, or on the previous one
    // after deleting the last: of 5 rows, position 4 becomes 3.
    m_atual = std::min(m_atual, int(m_linhas.size()) - 1);
    m_bof = m_eof = m_linhas.empty();
    Notifica(TEventoDados::Conjunto);
    Dispara(m_eventos.AfterDelete);
    Dispara(m_eventos.AfterScroll);
}

void DataSet::CancelUpdates()
{
    if (!Active()) {
        m_pendentes.clear();
        return;
    }
    // The open edit goes first; what is left to undo are the posted changes.
    Cancel();
    if (m_pendentes.empty())
        return;
    // Taken before rows are removed, so that the cursor can find its record again afterwards.
    const std::optional<int> idAtual = m_atual >= 0 ? std::optional<int>(m_ids[std::size_t(m_atual)]) : std::nullopt;
    for (int id : m_pendentes) {
        InfoLinha &info = m_info[std::size_t(id)];
        if (info.situacao == Situacao::Modificada) {
            // The row may be in view or hidden by the filter; LinhaDoId looks in both places.
            if (Linha *linha = LinhaDoId(id))
                *linha = info.original;
        } else if (info.situacao == Situacao::Inserida) {
            RemoveLinhaDoId(id);
            info.situacao = Situacao::Provisoria;
            continue;
        } else if (info.situacao == Situacao::Excluida) {
            // Put among the hidden rows because AplicaFiltro brings those back and judges them
            // again; its old `ordem` then returns it to its former place among equals.
            m_ocultas.push_back(info.original);
            m_idsOcultas.push_back(id);
        }
        info.situacao = Situacao::Inalterada;
        info.original.clear();
    }
    m_pendentes.clear();
    // Rows that came back find their place through the filter and the sort.
    Reorganiza(idAtual);
    Notifica(TEventoDados::Conjunto);
}

// Null when the row is in neither list, as after a delete. The pointer holds only until m_linhas
// or m_ocultas next changes.
DataSet::Linha *DataSet::LinhaDoId(int id)
{
    if (const auto pos = PosicaoDoId(id))
        return &m_linhas[std::size_t(*pos)];
    const auto it = std::find(m_idsOcultas.begin(), m_idsOcultas.end(), id);
    return it == m_idsOcultas.end() ? nullptr : &m_ocultas[std::size_t(it - m_idsOcultas.begin())];
}

void DataSet::RemoveLinhaDoId(int id)
{
    if (const auto pos = PosicaoDoId(id)) {
        m_linhas.erase(m_linhas.begin() + *pos);
        m_ids.erase(m_ids.begin() + *pos);
        // Removing an earlier row shifts the cursor down with its record: on position 3, removing
        // position 1 gives 2. If the current row itself goes, the cursor takes the one before, or
        // stays at 0.
        if (m_atual >= *pos && m_atual > 0)
            --m_atual;
        return;
    }
    const auto it = std::find(m_idsOcultas.begin(), m_idsOcultas.end(), id);
    if (it != m_idsOcultas.end()) {
        m_ocultas.erase(m_ocultas.begin() + (it - m_idsOcultas.begin()));
        m_idsOcultas.erase(it);
    }
}
