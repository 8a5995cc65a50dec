// The attempt without a number: the clerk's Consultar of it and what it reads.
#include "qxCiotBase.h"

#include "Controller.Ciot.h"

using namespace Qt::StringLiterals;

// Asks whether the provider holds an operation that was declared but has no CIOT number in its
// row, then turns the answer into a user message and stores it. TentativaParaConsulta first loads
// and vets the row; a refusal returns false with the reason already in Resultado.
// ConferirTentativaDaLinha then classifies the operation, and TextoTentativa words that outcome.
// The last step hands GravarResposta two callbacks, one to take up the attempt again and one to
// write the text on the row.
bool TqxCiotBase::ConsultarTentativa(qint32 CodCiot, TCiotResultado &Resultado)
{
    LimparResultado(Resultado);
    const std::unique_ptr<TCiot> ciot = TentativaParaConsulta(CodCiot, Resultado.Mensagem);
    if (!ciot)
        return false;
    // A held operation is written to the row here, with the state the provider holds it in.
    const TSituacaoTentativa situacao = ConferirTentativaDaLinha(*ciot, Resultado);
    // Success means the operation was found, even when its CIOT belongs to another row; an absent
    // operation and a missing answer both return false.
    Resultado.Sucesso = situacao == TSituacaoTentativa::Mantida || situacao == TSituacaoTentativa::DeOutraLinha;
    // The old Resultado.Mensagem is read as the detail before this assignment replaces it. It is
    // dropped for DeOutraLinha, whose text already names the other row.
    Resultado.Mensagem = TextoTentativa(ProvedorDaTentativa(*ciot), IdentificadorDaTentativa(*ciot), situacao,
                                        Resultado.Numero.trimmed(),
                                        situacao == TSituacaoTentativa::DeOutraLinha ? QString() : Resultado.Mensagem,
                                        LinhaDaOperacao(), m_estadoAchado);
    // Its row deleted meanwhile: the row the operation was recorded on, which takes this text.
    if (!m_avisoAchada.isEmpty())
        Resultado.Mensagem += u"\r\n"_s + m_avisoAchada;
    const qint32 codLinha = m_codAchadaRefeita > 0 ? m_codAchadaRefeita : ciot->Codciot;
    // Under the action's lock, taken again when its session ended since the query left.
    const QString quem = RotaDaAgencia() ? u"a ANTT"_s : u"o provedor"_s;
    // Stays empty for the two outcomes where the operation was found.
    const QString feito = situacao == TSituacaoTentativa::Ausente
        ? u"%1 respondeu que não tem a operação %2"_s.arg(quem, IdentificadorDaTentativa(*ciot))
        : situacao == TSituacaoTentativa::SemResposta
        ? u"%1 não disse se tem a operação %2"_s.arg(quem, IdentificadorDaTentativa(*ciot))
        : QString();
    GravarResposta(
        m_estadoAchado, Resultado.Numero,
        [&](QString &porque) { return TentativaRetomada(*ciot, Resultado.Numero.trimmed(), m_estadoAchado, porque); },
        [&] {
            // The row is read afresh because the copy in ciot dates from before the query; saving
            // that copy could undo changes made meanwhile.
            std::unique_ptr<TCiot> linha = ControllerCiot::Obter(codLinha);
            if (!linha || linha->Codciot <= 0)
                return;
            // Only a definite absence ends a pending attempt. With SemResposta the status is left
            // alone, as the message tells the user.
            if (situacao == TSituacaoTentativa::Ausente && linha->Status.trimmed() == u"Pendente"_s)
                linha->Status = u"Erro"_s;
            linha->Mensagem_retorno = Resultado.Mensagem;
            linha->Dataalteracao = AgoraDoEmitente();
            CortaTextos(*linha);
            ControllerCiot::Gravar(*linha);
        },
        feito);
    return Resultado.Sucesso;
}

QString TqxCiotBase::ProvedorDaTentativa(const TCiot &ciot) const
{
    return u"O provedor "_s + ciot.Ipef_usada.trimmed();
}

// Returns null with motivo filled when the row can't be queried; on success motivo isn't assigned
// here. Codes of zero or less count as a missing row without a lookup.
std::unique_ptr<TCiot> TqxCiotBase::TentativaParaConsulta(qint32 CodCiot, QString &motivo)
{
    std::unique_ptr<TCiot> ciot = CodCiot > 0 ? ControllerCiot::Obter(CodCiot) : nullptr;
    if (!ciot || ciot->Codciot <= 0) {
        motivo = u"O registro selecionado não existe mais."_s;
        return {};
    }
    if (!TentativaSemNumero(*ciot)) {
        motivo = ciot->Numero_ciot.trimmed().isEmpty()
            ? u"O CIOT selecionado não tem operação declarada a consultar."_s
            : u"O CIOT selecionado já tem número: consulte-o pelo número."_s;
        return {};
    }
    RecuperarIdentificador(*ciot);
    return ciot;
}

QString TqxCiotBase::TextoTentativa(const QString &provedor, const QString &idOperacao, TSituacaoTentativa situacao,
                                    const QString &numero, const QString &detalhe, qint32 outraLinha, int estado)
{
    // Any other state leaves this empty, which selects the wording without a closing state.
    const QString fim = estado == opCancelamento ? u"cancelado"_s : estado == opEncerramento ? u"encerrado"_s : QString();
    QString texto;
    switch (situacao) {
    case TSituacaoTentativa::Mantida:
        texto = u"%1 registrou a operação %2: CIOT %3."_s.arg(provedor, idOperacao, numero);
        if (!fim.isEmpty())
            texto = u"%1 registrou a operação %2: CIOT %3, que consta %4 no provedor."_s.arg(provedor, idOperacao,
                                                                                           numero, fim);
        break;
    case TSituacaoTentativa::Ausente:
        texto = u"%1 não registrou a operação %2: nenhum CIOT foi declarado com ela."_s.arg(provedor, idOperacao);
        break;
    case TSituacaoTentativa::SemResposta:
        // The provider's name falls mid-sentence here, so "O provedor X" becomes "o provedor X".
        texto = u"Não foi possível saber se %1 registrou a operação %2; o registro continua pendente."_s.arg(
            provedor.left(1).toLower() + provedor.mid(1), idOperacao);
        break;
    case TSituacaoTentativa::DeOutraLinha:
        // The three strings fill %1 to %3 together, leaving %4 for the row code in the second
        // call.
        texto = u"%1 registrou a operação %2 como o CIOT %3, que já está no registro %4 deste documento: esta "
                u"tentativa é a operação desse CIOT, não outra."_s.arg(provedor, idOperacao, numero)
                    .arg(outraLinha);
        if (!fim.isEmpty())
            texto += u" O CIOT %1 consta %2 no provedor."_s.arg(numero, fim);
        break;
    }
    // A blank detail adds no trailing line break.
    const QString mais = detalhe.trimmed();
    return mais.isEmpty() ? texto : texto + u"\r\n"_s + mais;
}
