#pragma once

#include "zcnCIOT.h"
#include "zcnCIOTW.h"

#include <functional>

// The body of the eFrete SOAP request of the CIOT's operation: the operation element holding
// the request element, its header and fields, each tag with its namespace prefix, into
// Gerador().ArquivoFormatoXML. Bounds and empty required fields only add alerts; nothing is
// thrown. An operation without an eFrete request writes nothing and gives true.
class TCIOTW_eFrete : public TCIOTWClass
{
public:
    explicit TCIOTW_eFrete(TCIOTW &dono);

    TVersaoCIOT VersaoDF = ve500;           // never read
    int Versao() const { return m_versao; } // Versao of the last request header written

    QString ObterNomeArquivo() override { return {}; }
    bool GerarXml() override;

    // The identifiers of a party: the group, name, document, address group and its six
    // fields, e-mail, telephone group and its nine entries, ResponsavelPeloPagamento.
    struct TIdsParte
    {
        QString Grupo, Nome, Documento, Endereco;
        QStringList CamposEndereco;
        QString EMail, Telefones;
        QStringList CamposTelefones;
        QString Responsavel;
    };

protected:
    QString NomeClasse() const override;

private:
    // Uses of the shared groups.
    enum TUsoEndereco { ueRegistro, ueDestinatario, ueContratante, ueParte };
    enum TUsoBanco {
        ubPagamentoAdicionar,
        ubViagemAdicionarViagem,
        ubPagamentoAdicionarViagem,
        ubPagamentoAdicionarPagamento,
        ubViagemEncerrar,
        ubPagamentoEncerrar
    };
    enum TUsoLista { ulAdicionar, ulAdicionarViagem, ulAdicionarPagamento, ulEncerrar };
    enum TUsoNota { unAdicionar, unAdicionarViagem, unEncerrar, unQuantidade, unQuitacao };

    // One group: the prefix set, the start tag, the body, the end tag with the same prefix;
    // the prefix in force before it is back afterwards.
    void Grupo(const QString &prefixo, const QString &tag, const QString &id, const std::function<void()> &corpo);
    // One field with the prefix given; the prefix stays set.
    void Campo(const QString &prefixo, TZORoTipoCampo tipo, const QString &id, const QString &tag, int minimo,
               int maximo, int ocorrencia, const QVariant &valor, const QString &descricao = {});
    void Texto(const QString &prefixo, const QString &id, const QString &tag, int minimo, int maximo, int ocorrencia,
               const QString &valor, const QString &descricao = {});
    void Flag(const QString &prefixo, const QString &id, const QString &tag, bool valor, const QString &descricao = {});
    // Token, Integrador or Senha: its value never goes into an alert.
    void Segredo(const QString &prefixo, const QString &id, const QString &tag, const QString &valor);
    void Cabecalho(const QString &prefixo, int versao);

    // Requests.
    void Login();
    void Logout();
    void GravarProprietario();
    void GravarVeiculo();
    void GravarMotorista();
    void AdicionarOperacao();
    void AdicionarViagem();
    void AdicionarPagamento();
    void Retificar();
    void Cancelar();
    void CancelarPagamento();
    void Encerrar();
    void AlterarDataLiberacao();
    void RegistrarQuantidade();
    void RegistrarQuitacao();
    void ObterCodigo();
    void ObterPdf();

    // Groups of the transport operation.
    void Contratado(const TPessoa &p);
    void Motorista(const TMotorista &m);
    void Parte(const QString &nome, const TPessoa &p, const TIdsParte &ids);
    void Veiculos(const QString &prefixo, const TVeiculoCollection &veiculos);
    void Mensagens(const QString &tag, const QString &id, const QString &idItem, const TMensagemCollection &mensagens);

    // Shared groups.
    void Endereco(const TEndereco &e, TUsoEndereco uso, const QString &grupoId = {}, const QStringList &ids = {});
    void Telefones(const TTelefones &t, TUsoEndereco uso, const QString &grupoId = {}, const QStringList &ids = {});
    void Banco(const TInformacoesBancarias &b, TUsoBanco uso);
    void Valores(const TValoresOT &v, bool adicionar);
    void Impostos(const TImpostos &i, bool adicionar);
    void Viagem(const TViagemCollectionItem &v, TUsoLista uso);
    void Viagens(const TViagemCollection &viagens, TUsoLista uso);
    void Nota(const TNotaFiscalCollectionItem &n, TUsoNota uso);
    void Notas(const TNotaFiscalCollection &notas, TUsoNota uso);
    void Pagamento(const TPagamentoCollectionItem &p, TUsoLista uso);
    void Pagamentos(const TPagamentoCollection &pagamentos, TUsoLista uso);

    int m_versao = 0;
};
