/*
 * Records the CIOT a provider or ANTT has issued, even when another workstation changed or deleted
 * the declared row meanwhile. TentativaDaGeracao keeps a copy of the declared row, and
 * GravarEmissao later writes the answer on that row or, through LinhaDaGeracao, on a new one built
 * from the copy. When the write fails, GravarEmitida has the answer kept on this workstation and
 * rethrows with a text telling the clerk what a new generation would do. GravarRespostasGuardadas
 * is the other half: before a new declaration it moves kept answers into the database, and it
 * returns false when the generation must stop. The members m_declarada, m_codRefeita,
 * m_avisoGeracao and m_emissaoSemLinha carry the state between these steps.
 */
#include "qxCiotBase.h"

#include "Controller.Ciot.h"
#include "Controller.MdfeXml.h"
#include "DTO.MdfeXml.h"
#include "REZaVOvUtil.h"
#include "TextoExcecao.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SessaoServidor.h"
#include "uDM1.h"
#include "util/FiltroTexto.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {
// Raises just the first character, so "outra estação" becomes "Outra estação"; an empty text stays
// empty.
QString ComMaiuscula(const QString &texto)
{
    return texto.left(1).toUpper() + texto.mid(1);
}

// Trims first, so a text ending in ". " gets no second full stop.
QString ComPonto(const QString &texto)
{
    const QString frase = texto.trimmed();
    return frase.endsWith(u'.') ? frase : frase + u'.';
}
} // namespace

// Starts a generation from a known state: the copy of the declared row is replaced and what an
// earlier generation left in the members is cleared.
std::unique_ptr<TCiot> TqxCiotBase::TentativaDaGeracao(const TCiotDadosViagem &Dados)
{
    std::unique_ptr<TCiot> tentativa = TentativaDeclarada(Dados);
    GuardarDeclarada(tentativa.get());
    m_novaNoLugar = {};
    m_encerradoAchado.clear();
    return tentativa;
}

// Takes its own copy, so later changes to the caller's row do not reach it. A null ciot forgets
// the declared row. The code of the remade row and its notice belong to the previous declaration,
// so they are cleared with it.
void TqxCiotBase::GuardarDeclarada(const TCiot *ciot)
{
    m_declarada = ciot ? std::make_unique<TCiot>(*ciot) : nullptr;
    m_codRefeita = 0;
    m_avisoGeracao.clear();
}

// Sends the request to the remade row once one exists. With a declared row 40 and m_codRefeita 57,
// a request carrying 40 gives 57, while one carrying 12 still gives 12, because it concerns
// another row.
qint32 TqxCiotBase::CodLinhaDaGeracao(const TCiotDadosViagem &Dados) const
{
    const bool refeita = m_declarada && m_codRefeita > 0 && Dados.CodCiotReenvio == m_declarada->Codciot;
    return refeita ? m_codRefeita : Dados.CodCiotReenvio;
}

// Chooses the row that takes the answer. The usual search comes first; the copy of the declared
// row is used when an issued number would otherwise lose the row of its operation.
std::unique_ptr<TCiot> TqxCiotBase::LinhaDaGeracao(const TCiotDadosViagem &Dados, const TCiotResultado &Resultado,
                                                   int codigo)
{
    // Cleared on each call, since GravarEmitida reads it after a failure to learn whether the
    // declared row was gone.
    m_emissaoSemLinha = false;
    const qint32 cod = CodLinhaDaGeracao(Dados);
    std::unique_ptr<TCiot> ciot =
        LocalizarOuCriarCiot(Dados.TpDocumento, Dados.CodDocumento, codigo != opGeracao, cod, Dados.CpfCnpjContratante);
    // An operation the provider issued always has a row: the declared one, else a new one.
    const bool emitida = codigo == opGeracao && !Resultado.Numero.trimmed().isEmpty();
    // Either code identifies the same operation: the original row's, or that of the row that has
    // already replaced it.
    const bool declarada = m_declarada && (cod == m_declarada->Codciot || cod == m_codRefeita);
    // A Codciot above 0 means a stored row was found, so nothing has to be rebuilt.
    if (!emitida || !declarada || ciot->Codciot > 0)
        return ciot;
    // Looks the code up directly to tell a deleted row from one that still exists but was not
    // matched by the search. In the second case the row already obtained is used, and the flag
    // stays false.
    if (const std::unique_ptr<TCiot> atual = ControllerCiot::Obter(cod); atual && atual->Codciot > 0)
        return ciot; // there, but another operation's now
    ciot = std::make_unique<TCiot>(*m_declarada);
    // The copy still bears the deleted row's code; 0 marks it as a row not stored yet.
    ciot->Codciot = 0;
    m_emissaoSemLinha = true;
    // Set before the write is made; GravarEmissao adds it to the result's message once the write
    // succeeds.
    m_avisoGeracao = TextoLinhaRefeita(*m_declarada, Resultado.Numero);
    return ciot;
}

QString TqxCiotBase::TextoLinhaRefeita(const TCiot &declarada, const QString &numero) const
{
    return u"Outra estação excluiu o registro desta operação enquanto isso; o CIOT nº %1, que %2 emitiu, foi gravado "
           u"em um novo registro, com o identificador de operação %3."_s.arg(
               numero.trimmed(), RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s, IdentificadorDaTentativa(declarada));
}

// Can be applied more than once to the same message: a text already ending with the notice is
// returned unchanged. A blank message is replaced by the notice, so it does not begin with an
// empty line.
QString TqxCiotBase::ComAvisoDaGeracao(const QString &mensagem) const
{
    if (m_avisoGeracao.isEmpty() || mensagem.endsWith(m_avisoGeracao))
        return mensagem;
    return mensagem.trimmed().isEmpty() ? m_avisoGeracao : mensagem + u"\r\n"_s + m_avisoGeracao;
}

// Wraps GravarResposta for an operation that has a declared copy. The callbacks split the work:
// linha judges the row read again, gravar writes it, and guardar keeps the answer on this
// workstation and returns whether it managed to.
void TqxCiotBase::GravarEmitida(const TCiot &declarada, int estado, const QString &numero,
                                const std::function<TLinhaRetomada(QString &)> &linha,
                                const std::function<void()> &gravar,
                                const std::function<bool(TDateTime, QString &)> &guardar, bool concluir)
{
    // Taken before the write is tried, so a kept answer bears a time close to its arrival and not
    // the time at which the write finally failed.
    const TDateTime momento = AgoraDoEmitente();
    bool retomada = false; // the lock was had again on a new session, and the row read
    m_emissaoSemLinha = false;
    try {
        GravarResposta(
            estado, numero,
            [&](QString &porque) {
                retomada = true;
                return linha(porque);
            },
            gravar, {}, concluir);
    } catch (const std::exception &e) {
        // Null when the failure is of another type. With the row still there, such a failure goes
        // straight up, as does one that came after the row was read again. With the row gone,
        // either type leads to keeping the answer.
        const auto *naoGravada = dynamic_cast<const ERespostaNaoGravada *>(&e);
        // No row was read (the lock not had again), or the row was gone and no new one took the
        // CIOT: this workstation keeps the answer. A row that was read and had moved says itself
        // what became of the operation.
        if (!m_emissaoSemLinha && (!naoGravada || retomada))
            throw;
        QString erroArquivo;
        // A failure to keep the answer does not replace the original one; its reason comes back in
        // erroArquivo and ends up in the notice.
        const bool guardada = guardar(momento, erroArquivo);
        QString aviso = AvisoDaEmissaoNaoGravada(declarada, estado, numero, guardada, erroArquivo, m_emissaoSemLinha);
        // naoGravada cannot be null here: with m_emissaoSemLinha false, the test above has already
        // rethrown the case without it.
        if (!m_emissaoSemLinha)
            throw ERespostaNaoGravada(naoGravada->Feito(), naoGravada->Porque(), true, aviso,
                                      naoGravada->SessaoEncerrada());
        // Not on the deleted row, nor on a new one.
        aviso += u"\r\n"_s + (naoGravada ? ComMaiuscula(naoGravada->Porque()) + u'.' : TextoDaExcecao(e));
        // The session counts as ended if linha was called, because that happens on a new session,
        // or if the caught exception says so itself.
        throw ERespostaNaoGravada(
            TextoFeitoNoProvedor(estado, numero),
            u"outra estação excluiu o registro enquanto isso, e o CIOT não pôde ser gravado em um novo registro"_s,
            true, aviso, retomada || (naoGravada && naoGravada->SessaoEncerrada()));
    }
}

// Returns true when this call's write put the CIOT on the row, and false when another workstation
// had stored it or has ended it since. In the false case Resultado is rewritten from the state
// found on the row.
bool TqxCiotBase::GravarEmissao(const TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    const QString numero = Resultado.Numero.trimmed();
    // another workstation stored the CIOT on the row meanwhile (seen by a re-send's judgement)
    bool jaGravada = !numero.isEmpty() && std::exchange(m_numeroJaGravado, {}) == numero;
    // The remembered number is consumed by the exchange, so it can answer for one write and not
    // for a later one. Without it the state starts as a plain generation until linha reads the
    // row.
    int estadoJaGravado = jaGravada ? m_estadoJaGravado : opGeracao;
    bool escrita = false; // this write began (a retry after the session's end finds its own)
    // Judges the row as it stands after an interruption. ComoNoPedido lets the write go on,
    // ComoNoProvedor says the number is already there, and Mudou stops with the reason in porque.
    const auto linha = [&](QString &porque) {
        // The row the declaration was recorded on; one gone takes the answer on a new row.
        const qint32 cod = CodLinhaDaGeracao(Dados);
        const std::unique_ptr<TCiot> atual = cod > 0 ? ControllerCiot::Obter(cod) : nullptr;
        // A missing row is not a conflict: the write goes on, and LinhaDaGeracao then rebuilds the
        // row from the declared copy.
        if (!atual || atual->Codciot <= 0 || EstadoDaLinha(*atual) == -1)
            return TLinhaRetomada::ComoNoPedido;
        if (LinhaJaTemOCiot(*atual, numero, opGeracao)) {
            // Ours when this write began; cancelled or closed, another workstation's since.
            estadoJaGravado = EstadoDaLinha(*atual);
            // Three cases: before our write began, the number came from another workstation; after
            // it began and still in force, it is our own write that got through before the session
            // ended, so the call succeeds; after it began but cancelled or closed, another
            // workstation has acted since.
            jaGravada = !escrita || EstadoEncerrado(estadoJaGravado);
            return TLinhaRetomada::ComoNoProvedor;
        }
        porque = TextoLinhaMudou(atual.get());
        return TLinhaRetomada::Mudou;
    };
    const auto gravar = [&] {
        // Set before the write and not after it, because a session may end after the row was
        // stored but before control returns here.
        escrita = true;
        GravarGeracao(Dados, Resultado, opGeracao, {});
    };
    if (jaGravada) {
        ConcluirRetomada();
    } else if (!m_declarada) {
        // With no declared copy there is nothing to rebuild a row from, so a failure goes up
        // without the answer being kept here.
        GravarResposta(opGeracao, numero, linha, gravar);
    } else {
        // A local copy, so the reference given to GravarEmitida stays valid even if m_declarada is
        // replaced during the write.
        const TCiot declarada = *m_declarada;
        GravarEmitida(declarada, opGeracao, numero, linha, gravar, [&](TDateTime momento, QString &erro) {
            return GuardarEmissao(Dados, Resultado, momento, erro);
        });
    }
    // Tested again because linha may have changed jaGravada while the answer was being written.
    if (jaGravada) {
        // In force, or ended there since: the row says which.
        Resultado.Sucesso = !EstadoEncerrado(estadoJaGravado);
        Resultado.Numero = numero;
        Resultado.Mensagem = TextoJaGravado(numero, estadoJaGravado, Dados);
        return false;
    }
    Resultado.Mensagem = ComAvisoDaGeracao(Resultado.Mensagem);
    return true;
}

// Builds the notice from two facts: whether the answer was kept here, and whether the row is known
// to be gone. Both decide if a new generation would find this operation or declare a second one.
QString TqxCiotBase::AvisoDaEmissaoNaoGravada(const TCiot &declarada, int estado, const QString &numero, bool guardada,
                                              const QString &erroArquivo, bool semLinha) const
{
    const QString contratante = SomenteNumeros(declarada.Cnpjcpf_contratante);
    const QString no = RotaDaAgencia() ? u"na ANTT"_s : u"no provedor"_s;
    // The state picks the opening: a cancelled number 123 on the provider's route reads "O CIOT nº
    // 123 consta cancelado no provedor", and one in force reads "está em vigor".
    const QString emVigor = EstadoEncerrado(estado)
        ? u"O CIOT nº %1 consta %2 %3"_s.arg(numero, estado == opCancelamento ? u"cancelado"_s : u"encerrado"_s, no)
        : u"O CIOT nº %1 está em vigor %2"_s.arg(numero, no);
    if (guardada)
        return emVigor
            + u". A resposta foi guardada nesta estação, e a próxima geração para o contratante %1 feita nela grava "
              u"esse CIOT antes de declarar qualquer operação, mesmo que o registro desta operação tenha sido "
              u"excluído; em outra estação, se esse registro tiver sido excluído, uma nova geração declararia uma "
              u"segunda operação."_s.arg(contratante);
    // Without a row the second operation is stated as certain. Otherwise it depends on the row
    // having been deleted, since an existing row makes the next generation ask about the operation
    // first.
    const QString depois = semLinha
        ? u": uma nova geração para o contratante %1 declararia uma segunda operação."_s.arg(contratante)
        : u": se o registro desta operação tiver sido excluído, uma nova geração para o contratante %1 declararia "
          u"uma segunda operação; enquanto ele existir, a próxima geração pergunta %2 por essa operação antes de "
          u"declarar de novo."_s.arg(contratante, RotaDaAgencia() ? u"à ANTT"_s : u"ao provedor"_s);
    return emVigor + depois + u" A resposta não pôde ser guardada nesta estação: "_s + erroArquivo;
}

namespace {
// Brings type and code into one map key that ignores case and outer spaces: " mdfe " with 15 gives
// "MDFE|15". Writer and reader both go through it, so their keys agree.
QString ChaveDoDocumento(const QString &TipoDocumento, qint32 CodDocumento)
{
    return TipoDocumento.trimmed().toUpper() + u'|' + QString::number(CodDocumento);
}
} // namespace

// Must run before ChaveDaResposta for the same document, which reads both values stored here. The
// company comes from the manifest's own access key, which does not change when the company's
// register is corrected later.
void TqxCiotBase::LerEmpresaDoDocumento(const QString &TipoDocumento, qint32 CodDocumento)
{
    QString empresa;
    if (TipoDocumento.trimmed().compare(u"MDFe"_s, Qt::CaseInsensitive) == 0 && CodDocumento > 0)
        if (const std::unique_ptr<TMdfeXml> xml = ControllerMdfeXml::Obter(CodDocumento);
            xml && xml->Codxmlmdfe > 0 && ValidarChaveDFe(xml->Idmdfe.trimmed()))
            empresa = ExtrairCNPJCPFChave(xml->Idmdfe.trimmed());
    // An empty company is stored too. It replaces an older value for the document and makes
    // ChaveDaResposta fall back to the issuer's register.
    m_empresaDoDocumento.insert(ChaveDoDocumento(TipoDocumento, CodDocumento), empresa);
    // Queried once and then reused by this object; if the query throws, nothing is stored and the
    // next call tries again.
    if (!m_identidadeDoBanco)
        m_identidadeDoBanco = IdentidadeDoBanco();
}

// Combines the id kept in the program's own table with the server's system identifier and the
// database name, because a name alone can exist on several servers. The address is added as
// "server:port".
TChaveRespostaGuardadaCiot TqxCiotBase::IdentidadeDoBanco()
{
    Connection &conn = *TDM1::GetConn();
    Query q(&conn);
    // The function returns one row, so the join yields as many rows as the identity table has; an
    // empty table gives none and raises the exception below.
    q.SetSQL(u"SELECT i.id, s.system_identifier::text AS servidor, pg_catalog.current_database() AS banco"
             u" FROM %1.identidade_banco i, pg_catalog.pg_control_system() s"_s.arg(kEsquemaDoPrograma));
    q.Open();
    TChaveRespostaGuardadaCiot identidade;
    if (q.IsEmpty())
        throw Exception(
            u"A identificação do banco de dados não foi encontrada (%1.identidade_banco)."_s.arg(kEsquemaDoPrograma));
    identidade.BancoId = q.FieldByName(u"id"_s).AsString();
    identidade.Servidor = q.FieldByName(u"servidor"_s).AsString();
    identidade.Banco = q.FieldByName(u"banco"_s).AsString();
    identidade.Endereco = u"%1:%2"_s.arg(conn.Server()).arg(conn.Port());
    return identidade;
}

// Builds the key under which answers are kept and looked up. Without a loaded identity just the
// database name is filled in.
TChaveRespostaGuardadaCiot TqxCiotBase::ChaveDaResposta(const QString &TipoDocumento, qint32 CodDocumento,
                                                        const QString &contratante) const
{
    TChaveRespostaGuardadaCiot chave;
    if (m_identidadeDoBanco)
        chave = *m_identidadeDoBanco;
    else
        chave.Banco = TDM1::GetConn()->Database(); // no identity: nothing is kept under it
    // Both companies go into the key. If the manifest's key holds company A and the register now
    // says B, Empresa is A and OutraEmpresa is B; with no company read from the document, both are
    // B.
    chave.OutraEmpresa = Emit() ? SomenteNumeros(Emit()->Cnpjcpf) : QString();
    chave.Empresa = m_empresaDoDocumento.value(ChaveDoDocumento(TipoDocumento, CodDocumento));
    if (chave.Empresa.isEmpty())
        chave.Empresa = chave.OutraEmpresa;
    chave.TipoDocumento = TipoDocumento;
    chave.CodDocumento = CodDocumento;
    chave.Contratante = SomenteNumeros(contratante);
    return chave;
}

// Returns true when the generation may go on, with any notices in mensagem, and false when it must
// stop, with the reason there. If the clerk can settle the doubt, m_respostaIncerta also carries
// the file, the question to ask and the key.
bool TqxCiotBase::GravarRespostasGuardadas(const QString &TipoDocumento, qint32 CodDocumento,
                                           const QString &contratante, QString &mensagem)
{
    mensagem.clear();
    m_respostaIncerta = {};
    m_paradaGuardadas = false;
    m_novaNoLugar = {};
    const QString quem = RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s;
    const QString no = RotaDaAgencia() ? u"na ANTT"_s : u"no provedor"_s;
    // Comes before the key is built, which needs the document's company and the database identity.
    LerEmpresaDoDocumento(TipoDocumento, CodDocumento);
    const TChaveRespostaGuardadaCiot chave = ChaveDaResposta(TipoDocumento, CodDocumento, contratante);
    const TRespostasGuardadasCiot guardadas = RespostasGuardadasCiot(chave);
    // Covers the four stops below, before any answer is processed; the loop sets the flag itself
    // for its own stops.
    m_paradaGuardadas = !guardadas.Ilegivel.isEmpty();
    const QString desteBanco = TextoDoBancoCiot(chave.Banco, chave.Endereco, chave.Servidor);
    // The three doubtful origins are tested before the general unreadable case, because they too
    // name their file in Ilegivel and would otherwise get the general text without a question.
    if (!guardadas.LugarDoArquivo.isEmpty()) {
        // This database moved, or a copy of that one (a restored backup, a test server): only
        // whoever runs the database can tell.
        mensagem =
            u"Uma resposta de CIOT guardada nesta estação para o contratante %1 deste documento foi guardada para "
            u"%2, e este é %3: \"%4\". Os dois bancos têm a mesma identificação: este é aquele, movido para cá, "
            u"ou uma cópia dele (um backup restaurado, um servidor de testes). A resposta pode ser de um CIOT em "
            u"vigor %5 que nenhum registro tem; por isso nenhuma operação foi declarada, e a resposta não foi "
            u"gravada nem removida. Pergunte a quem administra o banco de dados se este banco é aquele, movido "
            u"para cá: se for, confirme-o e a resposta é gravada e conferida com %6 antes de qualquer declaração; se "
            u"for uma cópia, o CIOT deste documento é gerado naquele banco, que grava a resposta."_s.arg(
                SomenteNumeros(contratante), guardadas.LugarDoArquivo, desteBanco, guardadas.Ilegivel, no, quem);
        m_respostaIncerta = {guardadas.Ilegivel,
                             u"Este é %1, movido para cá, ou seja, o banco para o qual a resposta foi guardada? "
                             u"Responda Sim só se quem administra o banco de dados o confirmou: uma cópia (um "
                             u"backup restaurado, um servidor de testes) responde Não."_s.arg(guardadas.LugarDoArquivo),
                             chave};
        return false;
    }
    if (!guardadas.EmpresaDoArquivo.isEmpty()) {
        // Kept by the earlier version, which filed it by the database's name: the manifest's own
        // before the register was corrected, or another company's database of the same name. Only
        // the clerk can tell; the file stays either way.
        mensagem =
            u"Uma resposta de CIOT guardada nesta estação pela versão anterior do programa para o contratante %1 "
            u"deste documento foi guardada para a empresa de CNPJ/CPF %2 no banco de dados \"%3\", e este documento "
            u"é da empresa de CNPJ/CPF %4: \"%5\". A versão anterior não guardava de qual servidor o banco era: "
            u"ela é deste documento se o cadastro da empresa tinha o CNPJ/CPF %2 quando foi guardada; se não, é de "
            u"outro banco de mesmo nome, de outra empresa. Ela pode ser de um CIOT em vigor %6 que nenhum registro "
            u"tem; por isso nenhuma operação foi declarada, e a resposta não foi gravada nem removida. Se o cadastro "
            u"tinha o CNPJ/CPF %2, confirme-o e a resposta é gravada e conferida com %7 antes de qualquer declaração. "
            u"Se não, mantenha o arquivo: ele é gravado quando quem usa o outro banco gerar o CIOT desse documento "
            u"nele; pergunte a quem administra esta estação qual é esse banco."_s.arg(
                SomenteNumeros(contratante), guardadas.EmpresaDoArquivo, chave.Banco, chave.Empresa, guardadas.Ilegivel,
                no, quem);
        m_respostaIncerta = {
            guardadas.Ilegivel,
            u"O cadastro da empresa tinha o CNPJ/CPF %1 quando a resposta foi guardada, ou seja, "
            u"ela é deste documento? Uma resposta de outra empresa responde Não."_s.arg(guardadas.EmpresaDoArquivo),
            chave};
        return false;
    }
    if (!guardadas.AnteriorDoBanco.isEmpty()) {
        // Kept by the earlier version under the database's name, of any server: this database's, or
        // another's of the name (a copy, a test server, another company's). Only the clerk can tell.
        mensagem =
            u"Uma resposta de CIOT guardada nesta estação pela versão anterior do programa para o contratante %1 "
            u"deste documento foi guardada para o banco de dados \"%2\", de qualquer servidor, e este é %3: \"%4\". A "
            u"versão anterior não guardava de qual servidor o banco era: a resposta é deste banco se esta estação "
            u"usava este banco quando a guardou; se não, é de outro banco de mesmo nome (uma cópia deste, como um "
            u"backup restaurado ou um servidor de testes, ou o banco de outra empresa). Ela pode ser de um CIOT em "
            u"vigor %5 que nenhum registro tem; por isso nenhuma operação foi declarada, e a resposta não foi gravada "
            u"nem removida. Pergunte a quem administra esta estação qual banco de dados \"%2\" ela usava quando a "
            u"resposta foi guardada: se era este, confirme-o e a resposta é gravada e conferida com %6 antes de "
            u"qualquer declaração; se era outro, mantenha o arquivo: ele é gravado quando quem usa aquele banco o "
            u"confirmar nele."_s.arg(SomenteNumeros(contratante), guardadas.AnteriorDoBanco, desteBanco,
                                     guardadas.Ilegivel, no, quem);
        m_respostaIncerta = {guardadas.Ilegivel,
                             u"Esta estação usava este banco, %1, quando a resposta foi guardada, ou seja, ela é "
                             u"deste banco? Responda Sim só se quem administra esta estação o confirmou: a resposta "
                             u"de outro banco de mesmo nome (uma cópia, um servidor de testes, outra empresa) "
                             u"responde Não."_s.arg(desteBanco),
                             chave};
        return false;
    }
    // No question is offered here: m_respostaIncerta stays empty, and the clerk gets the
    // explanation alone.
    if (!guardadas.Ilegivel.isEmpty()) {
        mensagem = TextoRespostaGuardadaIlegivel(guardadas, SomenteNumeros(contratante), RotaDaAgencia());
        return false;
    }
    QStringList avisos;
    // Answers are handled one by one, so those recorded before a stop stay recorded, and their
    // notices are part of the message returned.
    for (const TRespostaGuardadaCiot &guardada : guardadas.Respostas) {
        const TCiot &resposta = guardada.Linha;
        const QString numero = resposta.Numero_ciot.trimmed();
        const QString id = resposta.Id_operacao.trimmed();
        // The row holding the CIOT, or the operation's own; none: it is recorded anew.
        std::unique_ptr<TCiot> linha;
        std::unique_ptr<TCiot> registrada; // the row that holds it already
        // Read again for each answer, so a row written for the previous one is seen.
        const auto linhas = ControllerCiot::ListarPorDocumento(TipoDocumento, CodDocumento);
        for (int i = 0; i < linhas->Count() && !registrada; ++i) {
            const TCiot &outra = *(*linhas)[i];
            // The route must match as well as the identifier. An empty identifier matches no
            // operation, which leaves the CIOT number as the sole way to find a row.
            const bool daOperacao = !id.isEmpty() && outra.Id_operacao.trimmed() == id
                && outra.Rota_usada.trimmed().compare(resposta.Rota_usada.trimmed(), Qt::CaseInsensitive) == 0;
            // For a kept number 900 of operation A1, a row with 900 counts as holding it, and so
            // does an A1 row that already has a number. An A1 row without one becomes linha and
            // receives the answer.
            if (outra.Numero_ciot.trimmed() == numero || (daOperacao && !outra.Numero_ciot.trimmed().isEmpty()))
                registrada = std::make_unique<TCiot>(outra);
            if (daOperacao)
                linha = std::make_unique<TCiot>(outra);
        }
        const bool daAgencia = resposta.Rota_usada.trimmed().compare(u"ANTT"_s, Qt::CaseInsensitive) == 0;
        const QString rotaDaResposta = daAgencia ? u"a ANTT"_s : u"o provedor"_s;
        const QString oCiot =
            u"O CIOT nº %1, que %2 emitiu para a operação %3 e cuja resposta esta estação guardou, "_s.arg(
                numero, rotaDaResposta, id);
        if (registrada) {
            // Stored by another workstation meanwhile (which found the operation): the file goes, said.
            DescartarRespostaGuardadaCiot(guardada);
            const int estado = EstadoDaLinha(*registrada);
            // A CIOT in force does not stop the loop: its notice is added and the next answer is
            // handled.
            if (!EstadoEncerrado(estado)) {
                avisos << oCiot
                        + u"já está gravado neste documento: outra estação o gravou enquanto isso. A resposta "
                          u"guardada nesta estação foi removida."_s;
                continue;
            }
            // Ended there since: nothing is declared over it; the clerk asks for a new one.
            const bool cancelado = estado == opCancelamento;
            avisos << oCiot
                    + u"já está gravado neste documento: outra estação o gravou e o %1 enquanto isso; ele consta %2. "
                      u"A resposta guardada nesta estação foi removida. "_s.arg(
                          cancelado ? u"cancelou"_s : u"encerrou"_s, cancelado ? u"cancelado"_s : u"encerrado"_s)
                    + SemNovaDeclaracao(TipoDocumento, CodDocumento, SomenteNumeros(contratante), numero, estado);
            mensagem = avisos.join(u"\r\n"_s);
            // Needed here because the earlier assignment left it false for readable answers.
            m_paradaGuardadas = true;
            return false;
        }
        // An attempt holding the number, as a generation whose answer came and failed after it
        // leaves it: the generation then asks the provider what it holds of it before declaring.
        // It takes the moment the provider's answer came, which the kept row was made at.
        const bool nova = !linha;
        if (nova) {
            // The kept row supplies the whole content, and code 0 has it stored as a new row
            // instead of addressing the deleted one.
            linha = std::make_unique<TCiot>(resposta);
            linha->Codciot = 0;
        }
        // An existing row keeps its own date. Otherwise the answer's generation date is used, or
        // its change date if that is missing: with no generation date and a change at 10:32, the
        // row gets 10:32.
        if (!linha->Data_geracao.HasValue() || nova)
            linha->Data_geracao = resposta.Data_geracao.HasValue() ? resposta.Data_geracao : resposta.Dataalteracao;
        linha->Status = u"Erro"_s;
        linha->Numero_ciot = numero;
        linha->Protocolo = resposta.Protocolo;
        const QString gravado = oCiot
            + u"foi gravado %1; ele é conferido com %2 antes de qualquer nova declaração."_s.arg(
                nova ? u"em um novo registro"_s : u"no registro dessa operação"_s, rotaDaResposta);
        // The row takes at most 500 characters; the clerk's message uses the full text.
        linha->Mensagem_retorno = gravado.left(500);
        linha->Dataalteracao = AgoraDoEmitente();
        try {
            ControllerCiot::Gravar(*linha);
            // Segments are restored just for a new row, since an existing one has its own. It must
            // follow Gravar, as it relies on linha->Codciot no longer being 0.
            if (nova && !guardada.Trechos.isEmpty())
                SubstituirTrechos(linha->Codciot, guardada.Trechos);
        } catch (const std::exception &e) {
            // Its answer stays kept until a row holds it; nothing is declared beside it.
            avisos << oCiot
                    + u"está em vigor %1 e não pôde ser gravado: %2 A resposta continua guardada nesta estação, em "
                      u"\"%3\", e nenhuma operação foi declarada; a próxima geração para o contratante %4 tenta "
                      u"gravá-lo de novo."_s.arg(daAgencia ? u"na ANTT"_s : u"no provedor"_s,
                                                 ComPonto(TextoDaExcecao(e)), guardada.Arquivo,
                                                 SomenteNumeros(contratante));
            mensagem = avisos.join(u"\r\n"_s);
            m_paradaGuardadas = true;
            return false;
        }
        // Reached after the row is stored, never before: discarding first would lose the answer if
        // the write then failed.
        DescartarRespostaGuardadaCiot(guardada);
        avisos << gravado;
    }
    // Stays empty when no answer was kept, so a caller can tell a silent pass from one with
    // notices.
    mensagem = avisos.join(u"\r\n"_s);
    return true;
}
