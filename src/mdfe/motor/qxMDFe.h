#pragma once

#include "documento/ROZaZEDo.Classes.h"
#include "impressao/ROZaZEDoDAMDFeRLClass.h"
#include "motor/MailDFe.h"
#include "servicos/ROZaZEDo.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TEmitenteDFe;
class TravaSessao;
class TMdfe;
class TMdfeConfiguracao;
class TMdfeXml;
class TInfEvento;
class TProcDFe;
class TMdfePedagio;
class TMdfeVeiculo;
class TDFeWebService;
struct TPedidoSaido;

// An event the authority registered, as its situation answer shows it.
struct TEventoRegistrado
{
    QString IdDigitos; // event code, key and two-digit sequence
    QString Xml;       // procEventoMDFe
    QString xMotivo;
    int Sequencia = 0;
    int cStat = 0; // the answer's code
    // What the signed event carries, read from its elements: the driver's CPF (a driver's
    // inclusion), the NF-e keys (an inclusion of DF-e), the closing date (a closure).
    QString CpfCondutor;
    QStringList ChavesNFe;
    QDate DataEncerramento;
    // The moment the answer says the authority registered it (dhRegEvento), as written.
    QString RegistradoEm;
    // The moment the signed event carries (dhEvento), as written.
    QString EmitidoEm;
};

// A situation answer read before an event.
struct TSituacaoMDFe
{
    QString RetWS;
    int cStat = 0;
    QString xMotivo;
};

// Where the engine shows the component's progress. The default one drives the waiting window
// and processes pending window messages.
class ISaidaStatusMDFe
{
public:
    virtual ~ISaidaStatusMDFe() = default;
    virtual void Mostrar(const QString &texto) = 0;   // opens the window when closed
    virtual void Fechar() = 0;
    virtual void ProcessarMensagens() = 0;
    // A wait for another workstation, which the clerk may give up: shown in front, then
    // ContinuarEspera between the tries (false once the clerk gave up), then FecharEspera.
    virtual void MostrarEspera(const QString &texto) { Mostrar(texto); }
    virtual bool ContinuarEspera()
    {
        ProcessarMensagens();
        return true;
    }
    virtual void FecharEspera() { Fechar(); }
};

// How a wait for the manifest's lock ended.
enum class TEsperaTrava { Obtida, Esgotada, Desistencia };

// The engine's data module: the MDF-e component linked to its mail component.
class TDMqxMdfe
{
public:
    TDMqxMdfe();
    ~TDMqxMdfe();
    TDMqxMdfe(const TDMqxMdfe &) = delete;
    TDMqxMdfe &operator=(const TDMqxMdfe &) = delete;

    TMailDFe ZORoMail1;
    std::unique_ptr<TROZaZEDo> ROZaZEDo1;
    TROZaZEDoDAMDFeRL DAMDFERL;
};

// The MDF-e engine: one per screen action. Reads a stored manifest through the controllers,
// fills the component's document, checks it, and carries it and its events to the tax
// authority, storing the answers back.
class TqxMDFe
{
public:
    // Throws: database failures, and a positive company (only the program's certificate store
    // is used).
    TqxMDFe(int aEmpresaID, bool aExibeStatus);
    ~TqxMDFe();
    TqxMDFe(const TqxMDFe &) = delete;
    TqxMDFe &operator=(const TqxMDFe &) = delete;

    void ExibeStatus(bool aExibeStatus) { FExibeStatus = aExibeStatus; }
    // Borrowed; null restores the waiting window.
    void SetSaidaStatus(ISaidaStatusMDFe *saida);
    // The manifest the next requests are about, in the clerk's words: its name follows every
    // progress text shown. Empty names none.
    void NomeiaManifesto(const QString &Nome) { FNomeManifesto = Nome; }

    TDMqxMdfe &DM() const { return *FDM; }
    TROZaZEDo &Componente() const { return *FDM->ROZaZEDo1; }
    const TMdfeConfiguracao *Configuracao() const { return FConfig.get(); }
    const TEmitenteDFe *Emitente() const { return FEmit.get(); }

    // Life cycle at the tax authority. Each returns true on success and a text for the user in
    // Mensagem. Throw what their preparation throws: a missing manifest ("MDFe %d não
    // encontrado."), a missing manifest file, database failures.
    bool StatusServico(QString &Mensagem);
    // True only when authorised (cStat 100 or 150); an ended manifest (its stored status) is
    // refused with TextoJaTerminado, nothing sent. Before the request leaves, the signed
    // "<key>-mdfe.xml" is on disk and the XML-status row holds the key; a signed file already
    // there is written over only once the key's situation is known. A request of which nothing
    // left the machine gives the row back as it was; when the lost lock held it back, only once
    // the authority, asked under the lock taken back, does not know the key. An answer whose
    // processed file cannot be written stores nothing (the key stays for its situation query)
    // and is false with TextoRespostaSemArquivo. One workstation at a time transmits or queries
    // a manifest (a database lock, waited for up to EsperaTravaMs). A key the row holds is asked
    // about with its issuer's certificate (CertificadoDoAutor), a new key signed with the
    // register's issuer's (CertificadoDoEmitente).
    bool Transmitir(int CodMdfe, QString &Mensagem, bool ForcarMesmoComErros = false);
    // Whether the certificate the first request about CodMdfe takes is configured, in the store,
    // signs for its owner and is valid now (CertificadoDoEmitente); otherwise why, naming whose it
    // is and where it is set. A key the row holds that the authority may hold is asked about first
    // (ConsultaAntesDoEnvio): its issuer's; otherwise a new key is signed: the register's issuer's.
    // CodMdfe 0, a request about no one manifest (the service status, the not-closed query): the
    // register's issuer's. A row the transmission refuses unsent (a denied or ended key) needs none.
    bool VerificarCertificado(int CodMdfe, QString &Mensagem);
    // The situation of the key (blank: the manifest's own), stored on the row that holds that
    // key; true when the authority answered. Asked with the certificate of the key's issuer
    // (CertificadoDoAutor): without one nothing leaves. Its files are written first, each only
    // when its bytes change; one that cannot be written stores nothing and Mensagem says what the
    // authority holds, the file and why (TextoRespostaSemArquivo).
    bool Consultar(int CodMdfe, const QString &ChaveAcesso, QString &Mensagem);
    // The manifest whose XML-status row holds the key, the one Consultar stores on; 0 when none.
    static int ManifestoDaChave(const QString &Chave);
    // An ended manifest (its stored status) sends nothing: Cancelar on a cancelled one and
    // Encerrar on a closed one are true with TextoJaTerminado; any other event is false with the
    // state. IncluirCondutor refuses a CPF the authorised document or a registered inclusion holds.
    bool Cancelar(int CodMdfe, const QString &Justificativa, QString &Mensagem);
    bool Encerrar(int CodMdfe, const QDateTime &DataHoraEncerramento, QString &Mensagem);
    // CodCondutor given: the driver's link to the manifest is stored with the registration, under
    // the lock.
    bool IncluirCondutor(int CodMdfe, const QString &NomeCondutor, const QString &CpfCondutor, QString &Mensagem,
                         int CodCondutor = 0);
    bool IncluirDFe(int CodMdfe, int CodMunCarrega, int CodMunDescarga, const QString &NomeMunCarrega,
                    const QString &NomeMunDescarga, const QStringList &ChavesNfe, QString &Mensagem);
    // An authorised manifest from its saved XML file: printed again (marked from the stored
    // status), mailed with its PDF, its closure event saved or printed (fetched from the
    // authority when the file is missing). Each returns false with the reason in Mensagem;
    // only a database failure reading the XML-status row is thrown.
    bool Imprimir(int CodMdfe, QString &Mensagem);
    bool EnviarEmail(int CodMdfe, const QString &EmailDestino, const QString &ComplementoMensagem, QString &Mensagem);
    bool SalvarXmlEncerramento(int CodMdfe, const QString &PastaDestino, QString &Mensagem);
    bool ImprimirEncerramento(int CodMdfe, QString &Mensagem);
    // The keys the authority holds as not closed for the digits of CnpjCpf (empty: the issuer's).
    bool ConsultaNaoEncerrados(const QString &CnpjCpf, QString &Mensagem, QStringList &Chaves);
    // The first closure event (110112) in an answer, rebuilt as a procEventoMDFe of that
    // version in the MDF-e namespace; empty when there is none.
    static QString ExtrairProcEventoEncerramento(const QString &RetWS, const QString &Versao);

    // The row holds a key the authority may hold (sent, no final status, no answer that settled
    // it): the manifest must not change until a situation query of that key.
    static bool ChaveAguardaConsulta(const TMdfeXml &linha);
    // A transmission of the row asks its key's situation before anything is signed: a key waiting
    // for that query (ChaveAguardaConsulta) or one with a final status.
    static bool ConsultaAntesDoEnvio(const TMdfeXml &linha);
    // The authority denied the row's key (110, 301, 302): its number can never be authorised.
    static bool ChaveDenegada(const TMdfeXml &linha);
    // "o uso da chave ... foi denegado ..." and that a new number is needed.
    static QString TextoDenegacao(const TMdfeXml &linha);
    // "O MDF-e já está encerrado na SEFAZ. Nada foi enviado." (or "cancelado") for a stored status
    // that says the manifest ended; empty otherwise.
    static QString TextoJaTerminado(const QString &Status);
    // Why a transmission of the row is refused before anything leaves, with no certificate (a
    // denied key, an ended manifest); empty when it may go on.
    static QString RecusaSemEnvio(const TMdfeXml &linha);
    // The close of a refusal of an action on a manifest, by what of it reached the authority:
    // "Nada foi enviado." when no request left (Consultada empty); after the situation query of
    // the key Consultada, that only that query was sent and what was not (NaoEnviado, a clause:
    // "o pedido de cancelamento não foi enviado").
    static QString TextoDoQueSaiu(const QString &Consultada, const QString &NaoEnviado);
    // Where a request that changes what the authority holds stands once its call failed (cStat:
    // the answer's code, 0 when none was read): nothing of it left this machine (the authority
    // cannot have acted on it), it left and no answer came (it may have), or an answer came.
    enum class TSaidaPedido { NadaSaiu, SemResposta, Respondido };
    static TSaidaPedido SaidaDoPedido(int cStat, const TDFeWebService &Servico);
    // What the clerk reads of a request that left without an answer (Falha: why none came): that
    // it left (Pedido.OQueSaiu), that the authority may have registered it and what that means
    // (Consequencia; may be empty), and what settles it (Pedido.OQueResolve).
    static QString TextoSemResposta(const TPedidoSaido &Pedido, const QString &Consequencia,
                                    const std::exception &Falha);
    // The manifest's kept XML is missing at Arquivo: "XML do MDFe não encontrado em ...", why it
    // is not in this workstation's XML folder and what to do (the setting "Caminho XML" naming a
    // folder every workstation shares).
    static QString TextoXmlAusente(const QString &Arquivo);
    // A failure of an exchange with the authority as the clerk reads it: the component's fixed
    // text of a time-out in our words.
    static QString TextoFalha(const std::exception &e);
    // A failed query (situation, service status, manifests not closed, a closure's file) as the
    // clerk reads it: TextoFalha, and after a time-out that nothing changed at the authority and
    // what to do.
    static QString TextoFalhaConsulta(const std::exception &e);
    // The class of the database lock (TravaSessao) held, by codmdfe, while a manifest is
    // transmitted, queried, takes an event or has its CIOT generated. The database lets a session
    // holding it write the rows of a manifest that is no longer an editable draft.
    static constexpr int kClasseTravaMDFe = 5801;
    // The manifest's revision, which the database raises on every write to it, its status rows,
    // its child rows and its CIOT rows; -1 when it is gone.
    static qint64 RevisaoDoManifesto(int CodMdfe);
    // The revision of the manifest the clerk answered about, while this lives (on this thread):
    // every action of an engine on that manifest compares it under its own lock and, when another
    // writer moved it, sends and writes nothing, its message Mudanca's text. What the action
    // itself wrote moves it along for the next action.
    class TRevisaoCombinada
    {
    public:
        TRevisaoCombinada(int CodMdfe, qint64 Revisao, std::function<QString()> Mudanca);
        ~TRevisaoCombinada();
        TRevisaoCombinada(const TRevisaoCombinada &) = delete;
        TRevisaoCombinada &operator=(const TRevisaoCombinada &) = delete;

        // The innermost one of the manifest; none when no answer is about it.
        static TRevisaoCombinada *Do(int CodMdfe);

        const int CodMdfe;
        qint64 Revisao;
        const std::function<QString()> Mudanca;

    private:
        TRevisaoCombinada *m_anterior;
    };
    // What a workstation that could not get that lock is told.
    static QString TextoTravaOcupada();
    // What a clerk who gave up waiting for it is told.
    static QString TextoDesistencia();
    // What the wait says: the manifest's number, that another workstation uses it, and what this
    // one waits to do (Acao, "transmitir"...).
    static QString TextoAguardaTrava(int CodMdfe, const QString &Acao);
    // The one wait for the lock of manifest CodMdfe: tries it, and when another workstation
    // holds it shows the wait in Saida (none: nothing shown), then tries again every 100 ms up
    // to EsperaMs, calling AoAguardar (when given) between tries, until the clerk gives up.
    static TEsperaTrava AguardarOutraEstacao(TravaSessao &trava, int CodMdfe, const QString &Acao, int EsperaMs,
                                             ISaidaStatusMDFe *Saida, const std::function<void()> &AoAguardar = {});
    // The program's waiting window as an output.
    static ISaidaStatusMDFe &JanelaDeEspera();

    // Copies the configuration's issuer type, emission form and UF into the blank ones.
    void AjustarDefaultsHeader(int CodMdfe);

    // Pre-transmission checks; none changes data.
    bool ExigeCIOT(const TMdfe &Mdfe, QString &Motivo);
    bool CiotPronto(int CodMdfe, QString &Motivo);
    bool ValidarValoresMDFe(int CodMdfe, QString &Erros);
    bool ValidarMDFeAntesTransmissao(int CodMdfe, QStringList &Erros, QStringList &Avisos);
    // Why the manifest's series cannot carry that issuer's document in its key
    // (RecusaSerieDoEmitente); empty when it can.
    static QString RecusaSerie(const TMdfe &Mdfe, const QString &cnpjCpfEmitente);

    // Fills one document of the component from the manifest row. Throws when the
    // configuration or the issuer is missing, or on a database failure. A manifest without
    // a numeric code gets one, saved at once.
    bool MontarMDFe(TMdfe &Mdfe);

    // The status text of the waiting window; empty for the states that show nothing.
    static QString TextoStatus(TStatusROZaZEDo status);
    // "configmdfe.ini" in the base folder, section "CertificadoMDFe", key the digits.
    static QString NumeroSerieCertificado(const QString &cnpjcpfEmitente);
    // The PEM file of the CAs the authority's signatures on its answers must chain to:
    // "configmdfe.ini" in the base folder, section "AssinaturaSEFAZ", key "ArquivoCA" (a path
    // relative to the base folder, or absolute); empty (the system's roots) when not set.
    static QString ArquivoCAAssinaturasSefaz();
    // The schema folder: the configured one (relative to the base folder), else Schemas/MDFe of
    // the base folder when there is one, else the one beside the executable (the build puts
    // the official schemas there).
    static QString CaminhoSchemas(const QString &Configurada = {});
    // Where that folder is chosen, for the message of a missing schema file.
    static QString AjudaPastaSchemas(const QString &Configurada);

    // Conversions of the stored texts.
    static TComp ConverterTpComp(const QString &texto);
    static TcategCombVeic ConverterCategCombVeic(const QString &texto);
    static TIndPag ConverterIndPag(const QString &texto);
    static TTpEmitenteMDFe ConverterTpEmit(const QString &texto);
    static TModalMDFe ConverterModal(const QString &texto);
    static TRspSegMDFe ConverterRespSeg(const QString &texto);
    static TCarga ConverterTpCarga(const QString &texto);
    static QString NormalizarRNTRC(const QString &texto);
    // "1" ETC, "2" TAC (an individual owner), "3" CTC, empty for the issuer's own vehicle.
    static QString ObterTipoTransportador(const TMdfeVeiculo &veiculo);
    // Letters and digits upper-cased, empty for fourteen or eleven zeros.
    static QString DocumentoValido(const QString &texto);
    // The payer's CNPJ, else its CPF, each only with 14 or 11 characters.
    static QString ResponsavelPagamentoPedagio(const TMdfePedagio &vale);
    // The first 12 digits.
    static QString CodigoCiot(const QString &texto);

    // Source of the numeric code of a new document (tests fix it).
    std::function<int(int numero, int digitos)> SortearCodigo;
    // Steps of a transmission, for tests that stop the process there: "chave gravada" (the key
    // committed, the request not sent) and "resposta recebida" (the answer read, nothing stored).
    // "aguardando outra estação": another workstation holds the manifest's lock; "situação
    // recebida": a situation query answered, nothing stored; "evento registrado": an event
    // answered as registered, nothing stored.
    std::function<void(const QString &etapa)> AoPassarEtapa;
    // How long every exchange waits for another workstation's lock, in milliseconds.
    int EsperaTravaMs = 120000;

private:
    void ConfigurarComponente();
    void AoMudarStatus();
    TZORoTipoEmissao FormaEmissaoConfig() const;
    void LimparComponente();
    // Throws "MDFe %d não encontrado.".
    std::unique_ptr<TMdfe> CarregarMdfe(int CodMdfe);
    // The manifest's XML-status row, or a new one; its codmdfe is CodMdfe either way.
    std::unique_ptr<TMdfeXml> ObterXmlMdfe(int CodMdfe);
    QString CaminhoXmlMdfe(const QString &Chave) const;
    // Throws TextoXmlAusente when the file is missing.
    void CarregarXmlMdfe(const QString &Chave);
    void PassarEtapa(const QString &etapa);
    QString CaminhoXmlEncerramento(const QString &Chave) const;
    // The closure's processed file, read as the authority's registration (RegistroNoArquivo),
    // or else written from the situation answer; Conteudo gets its bytes.
    bool ObterXmlEncerramento(int CodMdfe, QString &Chave, QString &Arquivo, QByteArray &Conteudo,
                              QString &Mensagem);

    ISaidaStatusMDFe &SaidaStatus() const;
    // False with the reason in Mensagem when another workstation kept the lock too long or the
    // clerk gave up.
    bool AguardarTrava(TravaSessao &trava, int CodMdfe, const QString &Acao, QString &Mensagem);
    // Runs acao holding the manifest's lock (never from inside another such call): false, with
    // the reason, when it cannot be had. What acao leaves to DepoisDaTrava runs once the lock
    // is given back. What acao throws goes to the caller.
    bool ExecutarTravado(int CodMdfe, const QString &Acao, QString &Mensagem, const std::function<bool()> &acao);
    // What waits for a person (a print's preview) runs after the lock of the exchange under way
    // is released, in the order given.
    void DepoisDaTrava(std::function<void()> acao);
    // What a transmission did with the signed file of its key: left the one there for the key's
    // situation to decide, wrote the first one, or wrote over one whose key's situation is known.
    enum class TArquivoDaChave { Mantido, Novo, Reescrito };
    // Signs the built document and commits its key (in `chave`) on the row, with its signed file
    // written unless one of the key is already there and `antes` does not hold the key with an
    // answer that settled it (Mantido). Throws when the row changed since `antes` was read, saying
    // what left (`consultada`: the key whose situation query reached the authority, if any).
    TArquivoDaChave AssinarEGravarChave(int CodMdfe, const TMdfeXml &antes, const QString &consultada,
                                        QString &chave);
    // The key off the row again, back to `antes`, when the row still holds it unanswered or
    // answered unknown (217); false when it does not (another workstation wrote it meanwhile).
    bool DevolverLinha(int CodMdfe, const QString &chave, const TMdfeXml &antes);
    // After a transmission that lost its lock before anything of its reception left: with the
    // lock taken again (no wait) and the row still as that transmission left it, the key's
    // situation (ChaveDesconhecida). Unknown: DevolverLinha, and Mensagem says the manifest may
    // be edited. Another answer: stored, Mensagem replaced by what the authority holds, the
    // DAMDFE printed after the lock when authorised (true). No answer: the key stays and
    // Mensagem says the situation is unknown and to query it. When another workstation holds
    // the lock or the database fails, nothing is asked and Mensagem says to query it; when
    // another workstation wrote the row, Mensagem stays as it was. The key then stays for a
    // situation query to settle (false).
    bool DevolverChaveRetida(int CodMdfe, const QString &chave, const TMdfeXml &antes, QString &Mensagem);
    // The situation of the key the row of CodMdfe holds, asked and stored (ConsultarChave): true
    // only when the authority does not know the key (217), the one answer that lets the key come
    // off its row or its signed file be written again. Throws what the query throws.
    bool ChaveDesconhecida(int CodMdfe, const QString &chave, QString &Mensagem);
    // Before a transmission signs or sends anything of a key the authority may hold: nullopt when
    // it does not know the key (the component cleared); otherwise the transmission's result, its
    // answer stored (true when authorised, printed after the lock), or false when the query
    // failed unanswered. Throws a refused answer and a query held back.
    std::optional<bool> SituacaoAntesDoEnvio(int CodMdfe, const QString &chave, QString &Mensagem);
    // False when the row no longer holds the key sent: nothing is stored.
    bool GravarRetornoEnvio(int CodMdfe, const QString &chave);
    bool TransmitirTravado(int CodMdfe, QString &Mensagem, bool ForcarMesmoComErros);
    // Leaves the print of the authorised manifest the component holds to after the lock.
    void ImprimirAutorizado(QString &Mensagem);
    bool RecuperarDuplicidade(int CodMdfe, QString &Mensagem);
    bool RecuperarOutraChave(int CodMdfe, const QString &chave, QString &Mensagem);
    // What the authority answered when a file of that answer could not be written (Erro: the
    // file and why): nothing of it stored, and what to do.
    static QString TextoRespostaSemArquivo(int cStat, const QString &xMotivo, const QString &Erro);
    // The situation of the key, stored when the row that holds it is CodMdfeTravado's (whose
    // lock the caller holds). A file of the answer not written throws TextoRespostaSemArquivo,
    // nothing stored.
    bool ConsultarChave(const QString &chave, QString &Mensagem, int CodMdfeTravado);
    // Stores what a situation answer of the key shows on its row, as read under the lock: the
    // events' files, then only the columns that change; a status only moves forward and a
    // closure's date goes with it. Throws when an event file cannot be written (nothing stored).
    void GuardarSituacao(TMdfeXml &Linha, const QString &Chave, int cStat, const QString &RetWS,
                         const TProcDFe &Protocolo);
    int PrimeiroMunicipioDescarga(const TMdfe &Mdfe);
    QString CaminhoXmlEvento(const QString &Chave, const QString &IdDigitos) const;
    // The processed file of that event type and sequence of the key.
    QString CaminhoXmlInclusao(const QString &Chave, TZORoTipoEvento Tipo, int Sequencia) const;
    void GravarXmlEvento(const QString &NomeArquivo, const QString &ConteudoXML);
    // Writes a registered event's processed file; false, with the reason and what to do added
    // to Mensagem, when it cannot be written.
    bool GravarArquivoDoEvento(const QString &Chave, const QString &IdDigitos, const QString &Xml,
                               QString &Mensagem);
    // Whose request it is, for what a refusal says: about a key the authority may hold (its
    // issuer's, whatever the register holds now), a new key of the manifest, or no one manifest.
    enum class TPedidoDoCertificado { DaChave, NovaChave, SemManifesto };
    // The one choice of the certificate every request to the authority uses: the one configured
    // for Documento (CNPJ or CPF), set on the component and checked to sign for it and to be valid
    // now. False when none is configured for it, it cannot be loaded, it does not sign for that
    // issuer or it is out of its validity, Mensagem naming the document (and the certificate's
    // holder and validity), why and where its certificate is configured or replaced; it says
    // "Nada foi enviado." unless Saiu says what of the action left before.
    bool CertificadoDoEmitente(const QString &Documento, TPedidoDoCertificado Pedido, QString &Mensagem,
                               const QString &Saiu = {});
    // Before any request about the key leaves (its situation query, its re-send, its events): the
    // certificate of its issuer (DocumentoAutorEvento of the key), by CertificadoDoEmitente.
    bool CertificadoDoAutor(const QString &Chave, QString &Mensagem);
    // The event's author is the key's issuer (DocumentoAutorEvento).
    TInfEvento &NovoEvento(const TMdfeXml &xml, TZORoTipoEvento tipo, int sequencia);
    // Sends the one event, after the situation query of the key (a refusal before it left says
    // that query went); true when registered (135 or 136), after its processed file was
    // written and then aoRegistrar ran. Without the file the row is left as it was. Catches
    // what both throw.
    bool EnviarEventoMotor(qint64 lote, const QString &Chave, QString &Mensagem,
                           const std::function<void()> &aoRegistrar);
    // The situation answer of the row's key, read under the lock before an event of type Tipo is
    // sent, and what it shows stored on the row (GuardarSituacao). False, with the reason and what
    // left in Mensagem, without an answer that shows the events registered: nothing may be sent then.
    // The manifest's own file goes to the component first, so an authorisation first seen there
    // completes it: what loading it throws goes to the caller, or, for the closure (which needs no
    // file of the manifest), it is loaded inside the query's handling and one that cannot be read
    // is left alone.
    bool SituacaoParaEventos(TMdfeXml &Linha, TZORoTipoEvento Tipo, TSituacaoMDFe &Situacao, QString &Mensagem);
    // Before a cancellation or closure (Tipo, ending the manifest as Fim): the situation answer,
    // and the event goes on (none) unless the authority already registered it (true, its
    // reason in Mensagem), the manifest ended the other way or the query failed (false).
    std::optional<bool> FimAntesDoEvento(TMdfeXml &Linha, TZORoTipoEvento Tipo, const QString &Fim,
                                         const QString &Recusa, QString &Mensagem);
    // The event of that type and sequence the answer shows registered: one whose answer was lost.
    static std::optional<TEventoRegistrado> EventoRegistrado(const QString &Situacao, const QString &Chave,
                                                             TZORoTipoEvento Tipo, int Sequencia);
    // The next sequence of that inclusion type (each type keeps its own): above the highest the
    // answer shows registered for the key and above the stored counter of the type (the last one
    // the authority registered; a driver counter marked as the old default counts as 0), which
    // goes in Piso; the highest the answer shows goes in Mostrada. 0 when the counter is above the
    // answer's and ArquivoGravado (whether that type's processed file of a sequence reads as its
    // registration) does not back it: the authority's answer does not show that inclusion yet,
    // and nothing may be sent.
    static int ProximaSequenciaEvento(const TMdfe &Mdfe, TZORoTipoEvento Tipo, const QString &Situacao,
                                      const QString &Chave, int &Piso, int &Mostrada,
                                      const std::function<bool(int)> &ArquivoGravado = {});
    // Inclusions of that type the authority registered above the stored counter (answers lost)
    // are stored, file then counter, in order; stops at the one EhEsta recognises (given in Esta,
    // its sequence in Sequencia). Otherwise Sequencia is the next one. False when a file cannot be
    // written, the answer does not show the counter's inclusion yet or the limit of 99 was
    // reached, the reason in Mensagem.
    bool GuardarInclusoesPerdidas(int CodMdfe, const QString &Chave, TZORoTipoEvento Tipo, const QString &Situacao,
                                  const std::function<bool(const TEventoRegistrado &)> &EhEsta,
                                  std::optional<TEventoRegistrado> &Esta, int &Sequencia, QString &Mensagem);
    // Whether a driver inclusion of the key that EhEste recognises is registered: shown in the
    // situation answer, or, below Proxima where the answer does not show that inclusion yet,
    // stored as a file that reads as its registration (RegistroNoArquivo).
    bool CondutorJaIncluido(const QString &Chave, const QString &Situacao, int Proxima,
                            const std::function<bool(const TEventoRegistrado &)> &EhEste) const;
    // The key's event of that identifier (event code, key and sequence) as its processed file on
    // this disk registers it: read from its parsed document as the situation answer's events are
    // (the answer 135 or 136 and of that key, event type and sequence), the event signed with a
    // certificate of the key's issuer (a company's CNPJ root, a person's CPF) and its signature
    // verified, the authority's signature of the answer verified where it signed; the file a
    // regular one (never opened through a link, nor waited on), within the input limit. Otherwise
    // nullopt, and Motivo says why the file found does not count (empty when there is none).
    // Bytes, when given, gets what was read.
    std::optional<TEventoRegistrado> RegistroNoArquivo(const QString &Chave, const QString &IdDigitos,
                                                       QString &Motivo, QByteArray *Bytes = nullptr) const;
    // Whether the processed file of a registration the situation answer shows (E) holds that
    // registration and nothing else: it counts (RegistroNoArquivo) and its document is E's
    // (EventoProcessado::Canonico), comments and unsigned text included.
    bool ArquivoComORegistro(const QString &Chave, const TEventoRegistrado &E) const;
    // The processed files of the key's events a situation answer shows registered, written where
    // the file does not hold that same registration (ArquivoComORegistro; throws when one cannot
    // be written); its closure, when it shows one.
    std::optional<TEventoRegistrado> GuardarEventosDaSituacao(const QString &Chave, const QString &Situacao);
    // The moment a registered closure is stored with, of the day it declares (dtEnc): the clerk's
    // (Informado, kept before it left; zero when none) when of that day and typed for this closure
    // (EventoInformado, the moment the event sent with it carries, is the registered event's
    // dhEvento); else the moment the authority registered it when that falls on the day in the
    // zone the program stores its times in; else the day at midnight.
    static TDateTime MomentoDoEncerramento(const TEventoRegistrado &Encerramento, TDateTime Informado,
                                           TDateTime EventoInformado);
    // Throws "Configuração do MDF-e não cadastrada." or "Emitente não cadastrado.".
    void ExigirConfiguracaoEEmitente() const;

    void PreencherEmitente(TMDFe &doc);
    void PreencherIde(TMdfe &Mdfe, TMDFe &doc);
    // The model and series the manifest's key is built with, from its register row: model 58
    // and series 0 where the row is missing or holds no number.
    static std::pair<int, int> ModeloESerie(const TMdfe &Mdfe);
    void PreencherPercurso(int CodMdfe, TMDFe &doc);
    void PreencherMunCarrega(int CodMdfe, TMDFe &doc);
    void PreencherVeiculoTracao(const TMdfe &Mdfe, TMDFe &doc);
    void PreencherReboques(int CodMdfe, TMDFe &doc);
    void PreencherCondutores(int CodMdfe, TMDFe &doc);
    void PreencherDescarga(const TMdfe &Mdfe, TMDFe &doc);
    void PreencherSeguro(int CodMdfe, TMDFe &doc);
    void PreencherProdutoPredominante(const TMdfe &Mdfe, TMDFe &doc);
    void PreencherTotais(const TMdfe &Mdfe, TMDFe &doc);
    void PreencherInfAdic(const TMdfe &Mdfe, TMDFe &doc);
    void PreencherAutXml(int CodMdfe, TMDFe &doc);
    void PreencherContratantes(int CodMdfe, TinfContratanteCollection &infContratante);
    void PreencherCIOT(const TMdfe &Mdfe, Trodo &rodo);
    void PreencherValePedagio(const TMdfe &Mdfe, TvalePed &valePed);
    void PreencherPagamentos(int CodMdfe, Trodo &rodo);
    void ValidarPagamentos(int CodMdfe, QStringList &Erros, QStringList &Avisos);

    int FEmpresaID = 0;
    std::unique_ptr<TDMqxMdfe> FDM;
    std::unique_ptr<TMdfeConfiguracao> FConfig;
    std::unique_ptr<TEmitenteDFe> FEmit;
    bool FExibeStatus = false;
    ISaidaStatusMDFe *m_saida = nullptr;
    QString FNomeManifesto;
    std::vector<std::function<void()>> FDepoisDaTrava;
    // Set by a transmission whose reception its lost lock held back: what settles its key once
    // the lock is given back (DevolverChaveRetida), giving the transmission's result.
    std::function<bool(QString &Mensagem)> FChaveRetida;
};
