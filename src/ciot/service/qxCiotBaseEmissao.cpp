#include "qxCiotBase.h"

#include "Controller.Ciot.h"
#include "TextoExcecao.h"
#include "util/FiltroTexto.h"

using namespace Qt::StringLiterals;

namespace {
QString ComMaiuscula(const QString &texto)
{
    return texto.left(1).toUpper() + texto.mid(1);
}
} // namespace

std::unique_ptr<TCiot> TqxCiotBase::TentativaDaGeracao(const TCiotDadosViagem &Dados)
{
    std::unique_ptr<TCiot> tentativa = TentativaDeclarada(Dados);
    GuardarDeclarada(tentativa.get());
    return tentativa;
}

void TqxCiotBase::GuardarDeclarada(const TCiot *ciot)
{
    m_declarada = ciot ? std::make_unique<TCiot>(*ciot) : nullptr;
    m_codRefeita = 0;
    m_avisoGeracao.clear();
}

qint32 TqxCiotBase::CodLinhaDaGeracao(const TCiotDadosViagem &Dados) const
{
    const bool refeita = m_declarada && m_codRefeita > 0 && Dados.CodCiotReenvio == m_declarada->Codciot;
    return refeita ? m_codRefeita : Dados.CodCiotReenvio;
}

std::unique_ptr<TCiot> TqxCiotBase::LinhaDaGeracao(const TCiotDadosViagem &Dados, const TCiotResultado &Resultado,
                                                   int codigo)
{
    m_emissaoSemLinha = false;
    const qint32 cod = CodLinhaDaGeracao(Dados);
    std::unique_ptr<TCiot> ciot =
        LocalizarOuCriarCiot(Dados.TpDocumento, Dados.CodDocumento, codigo != opGeracao, cod, Dados.CpfCnpjContratante);
    // An operation the provider issued always has a row: the declared one, else a new one.
    const bool emitida = codigo == opGeracao && !Resultado.Numero.trimmed().isEmpty();
    const bool declarada = m_declarada && (cod == m_declarada->Codciot || cod == m_codRefeita);
    if (!emitida || !declarada || ciot->Codciot > 0)
        return ciot;
    if (const std::unique_ptr<TCiot> atual = ControllerCiot::Obter(cod); atual && atual->Codciot > 0)
        return ciot; // there, but another operation's now
    ciot = std::make_unique<TCiot>(*m_declarada);
    ciot->Codciot = 0;
    m_emissaoSemLinha = true;
    m_avisoGeracao =
        u"Outra estação excluiu o registro desta operação enquanto isso; o CIOT nº %1, que %2 emitiu, foi gravado em "
        u"um novo registro, com o identificador de operação %3."_s.arg(Resultado.Numero.trimmed(),
                                                                       RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s,
                                                                       IdentificadorDaTentativa(*m_declarada));
    return ciot;
}

QString TqxCiotBase::ComAvisoDaGeracao(const QString &mensagem) const
{
    if (m_avisoGeracao.isEmpty() || mensagem.endsWith(m_avisoGeracao))
        return mensagem;
    return mensagem.trimmed().isEmpty() ? m_avisoGeracao : mensagem + u"\r\n"_s + m_avisoGeracao;
}

bool TqxCiotBase::GravarEmissao(const TCiotDadosViagem &Dados, TCiotResultado &Resultado)
{
    const QString numero = Resultado.Numero.trimmed();
    bool retomada = false;  // the lock was had again on a new session
    bool jaGravada = false; // another workstation stored the CIOT on the row meanwhile
    bool escrita = false;   // this write began (a retry after the session's end finds its own)
    m_emissaoSemLinha = false;
    try {
        GravarResposta(
            opGeracao, numero,
            [&](QString &porque) {
                retomada = true;
                // The row the declaration was recorded on; one gone takes the answer on a new row.
                const qint32 cod = CodLinhaDaGeracao(Dados);
                const std::unique_ptr<TCiot> linha = cod > 0 ? ControllerCiot::Obter(cod) : nullptr;
                if (!linha || linha->Codciot <= 0 || EstadoDaLinha(*linha) == -1)
                    return TLinhaRetomada::ComoNoPedido;
                if (EstadoDaLinha(*linha) == opGeracao && linha->Numero_ciot.trimmed() == numero) {
                    jaGravada = !escrita;
                    return TLinhaRetomada::ComoNoProvedor;
                }
                porque = TextoLinhaMudou(linha.get());
                return TLinhaRetomada::Mudou;
            },
            [&] {
                escrita = true;
                GravarGeracao(Dados, Resultado, opGeracao, {});
            });
    } catch (const std::exception &e) {
        if (!m_emissaoSemLinha)
            throw;
        // Not on the deleted row, nor on a new one: the clerk is the one who knows of it now.
        const auto *naoGravada = dynamic_cast<const ERespostaNaoGravada *>(&e);
        const QString motivo = naoGravada ? ComMaiuscula(naoGravada->Porque()) + u'.' : TextoDaExcecao(e);
        const QString contratante = SomenteNumeros(m_declarada->Cnpjcpf_contratante);
        throw ERespostaNaoGravada(
            TextoFeitoNoProvedor(opGeracao, numero),
            u"outra estação excluiu o registro enquanto isso, e o CIOT não pôde ser gravado em um novo registro"_s,
            true,
            u"O CIOT nº %1 está em vigor %2: uma nova geração para o contratante %3 declararia uma segunda "
            u"operação.\r\n%4"_s.arg(numero, RotaDaAgencia() ? u"na ANTT"_s : u"no provedor"_s, contratante, motivo),
            retomada || (naoGravada && naoGravada->SessaoEncerrada()));
    }
    if (jaGravada) {
        Resultado.Sucesso = true;
        Resultado.Numero = numero;
        Resultado.Mensagem = ComMaiuscula(TextoFeitoNoProvedor(opGeracao, numero))
            + u"; outra estação já o gravou neste registro enquanto isso."_s;
        return false;
    }
    Resultado.Mensagem = ComAvisoDaGeracao(Resultado.Mensagem);
    return true;
}
