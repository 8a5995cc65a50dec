/*
 * Holds the data of one CIOT call as plain records that the caller fills and the answer readers
 * fill back. A request starts at TCIOT: Integradora says which provider and operation are meant,
 * and the operation's own request object beside it carries the data. The answer lands in
 * TRetEnvio, which reuses several request records, such as the route, toll and freight. TParte
 * ties the tree together by owning each sub-object, so holders are passed by reference and not
 * copied. Apart from the plate setter, nothing here checks, converts or totals values; consistency
 * is up to the code that fills them.
 */
#pragma once

#include "RORuVUVOConversao.h"
#include "documento/ZORoObjectList.h"
#include "util/DateTime.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The in-memory CIOT request (TCIOT) and answer (TRetEnvio) with their records. Every value
// starts zeroed (empty text, 0, false, ordinal 0, date 0) unless its declaration says
// otherwise; every sub-object and collection exists from the start.

// An owned sub-object that is never null: made with its holder and destroyed with it.
// Substituir puts another in its place and destroys the old one; a null one changes nothing.
template<typename T>
class TParte
{
public:
    // Building a holder builds its whole tree at once, so T needs a default constructor and must
    // not contain a TParte of itself, directly or through another record: that construction would
    // never end.
    TParte() : m_objeto(std::make_unique<T>()) { }
    // Declaring the copy operations deleted also keeps the compiler from adding moves. A move
    // would leave the source holding null, which the unchecked operators below could not survive.
    // Any class with a TParte member therefore cannot be copied or moved either.
    TParte(const TParte &) = delete;
    TParte &operator=(const TParte &) = delete;

    T *operator->() { return m_objeto.get(); }
    // Constness reaches the sub-object, unlike with a bare unique_ptr: code that has a const
    // request can read the tree to any depth but cannot change it.
    const T *operator->() const { return m_objeto.get(); }
    T &operator*() { return *m_objeto; }
    const T &operator*() const { return *m_objeto; }
    // Takes ownership of the new object. Pointers and references obtained earlier through -> or *
    // refer to the destroyed object afterwards and must be fetched again.
    void Substituir(std::unique_ptr<T> novo)
    {
        // Without this test a null argument would empty the holder, and the next access would
        // dereference null.
        if (novo)
            m_objeto = std::move(novo);
    }

private:
    std::unique_ptr<T> m_objeto;
};

// The area code has to stay in DDD: a nine-digit number such as 987654321 fits a 32-bit int, whose
// limit is 2147483647, but 11987654321 with the area code in front does not. Leading zeros are not
// kept.
class TTelefone
{
public:
    int OperadoraId = 0;
    int DDD = 0;
    int Numero = 0;
};

// Three separate numbers that exist even when unused; a Numero of 0 is the only sign that one was
// not filled in.
class TTelefones
{
public:
    TParte<TTelefone> Celular;
    TParte<TTelefone> Fixo;
    TParte<TTelefone> Fax;
};

class TEndereco
{
public:
    QString Rua;
    QString Numero;
    QString Complemento;
    QString Bairro;
    // The municipality is held as a number here and as a name in xMunicipio; neither is derived
    // from the other, so both have to be set where both are wanted.
    int CodigoMunicipio = 0;
    QString xMunicipio;
    // Text, so that a leading zero survives: "01001000" would shrink to 1001000 as an int.
    QString CEP;
    QString xPais;
    QString Uf;
    int PropriedadeTipoId = 0;
    QString ResideDesde;
};

class TCartao
{
public:
    QString Numero;
    QString NumeroControle;
    QString EmpresaNome;
    QString EmpresaCNPJ;
    QString EmpresaRNTRC;
};

// The branch's check digit has a field of its own, while the account has just Conta. Card data
// hangs below as a sub-object and exists even when the payment uses no card.
class TInformacoesBancarias
{
public:
    QString InstituicaoBancaria;
    QString Agencia;
    QString DigitoAgencia;
    QString Conta;
    tpTipoConta TipoConta = tcIndefinido;
    TParte<TCartao> Cartao;
};

// One record serves every role in a request, from contractor to consignee, so a given role may
// leave many fields at their starting values. Each person brings seven sub-objects: the address,
// the phone group with its three phones, and the bank data with its card. The same person in two
// roles must be filled in twice, since the record cannot be copied.
class TPessoa
{
public:
    // Needed because a TParte<TPessoa> can be given a TMotorista through Substituir: it is then
    // destroyed through a TPessoa pointer, which is undefined without a virtual destructor.
    virtual ~TPessoa() = default;

    int CodigoNaIntegradora = 0;
    QString NomeOuRazaoSocial;
    QString CpfOuCnpj;
    QString Rg;
    QString RgUf;
    int RgEmissorId = 0;
    TDateTime RgDataEmissao;
    TDateTime DataNascimento;
    TParte<TEndereco> Endereco;
    QString EMail;
    QString Sexo;
    TParte<TTelefones> Telefones;
    QString RNTRC;
    int MeioPagamentoId = 0;
    QString ConsumoResponsavelCpf;
    QString ConsumoResponsavelNome;
    TParte<TInformacoesBancarias> InformacoesBancarias;
    // Each person has a flag of its own and nothing here keeps it to one person per operation;
    // whoever sets it on one role must clear it on the others if only one may pay.
    bool ResponsavelPeloPagamento = false;
    int NacionalidadeId = 0;
    int NaturalidadeIbge = 0;
    int Escolaridade = 0;
    int Qualificacao = 0;
    int EstadoCivil = 0;
    QString NomeMae;
    int NumDependentes = 0;
    QString PISPASEP;
};

class TMotorista : public TPessoa
{
public:
    QString CNH;
    // A different object from the inherited Telefones->Celular. Filling one leaves the other at
    // zero, so check which of them the reading code uses.
    TParte<TTelefone> Celular;
};

class TVeiculoCollectionItem
{
public:
    // The plate is private so that SetPlaca is the only way in, and readers can rely on the
    // separators being gone. Other characters, such as a dot, are kept, and neither length nor
    // format is checked.
    const QString &Placa() const { return m_placa; }
    // Stored without " ", "-", "/", "\", "*" and "_".
    void SetPlaca(const QString &placa);
    QString RNTRC;
    int NumeroEixos = 0;
    bool SituacaoVeiculo = false;

private:
    QString m_placa;
};

class TToleranciaDePerdaDeMercadoria
{
public:
    TpTipoProporcao Tipo = tpNenhum;
    double Valor = 0;
};

class TDiferencaFreteMargem
{
public:
    TpTipoProporcao Tipo = tpNenhum;
    double Valor = 0;
};

// Tolerance, gain margin and loss margin are three objects of one type, each with its own
// proportion type and value, so one may be set to a different kind of proportion than the others.
class TDiferencaDeFrete
{
public:
    TpDiferencaFrete Tipo = SemDiferenca;
    TpDiferencaFreteBaseCalculo Base = QuantidadeDesembarque;
    TParte<TDiferencaFreteMargem> Tolerancia;
    TParte<TDiferencaFreteMargem> MargemGanho;
    TParte<TDiferencaFreteMargem> MargemPerda;
};

// Every invoice builds 29 sub-objects up front: three persons of eight objects each (the person
// and its seven parts), one loss tolerance, and the freight difference with its three margins.
// Long invoice lists cost memory accordingly, even when only numbers and quantities are filled in.
class TNotaFiscalCollectionItem
{
public:
    tpTipoDocumentoPamcard TipoDocumentoPamcard = tdpNaoAplicavel;
    QString ChaveAcesso;
    QString Numero;
    QString Serie;
    QString CnpjEmissor;
    TDateTime Data;
    double ValorTotal = 0;
    double ValorDaMercadoriaPorUnidade = 0;
    // As an int the code loses leading zeros: 0901 is held as 901. Code that writes it at a fixed
    // width has to pad it again.
    int CodigoNCMNaturezaCarga = 0;
    QString DescricaoDaMercadoria;
    TpUnidadeDeMedidaDaMercadoria UnidadeDeMedidaDaMercadoria = umIndefinido;
    TpViagemTipoDeCalculo TipoDeCalculo = SemQuebra;
    double ValorDoFretePorUnidadeDeMercadoria = 0;
    double QuantidadeDaMercadoriaNoEmbarque = 0;
    // Starts at 0, so an unloading not yet recorded looks the same as one where nothing arrived.
    double QuantidadeDaMercadoriaNoDesembarque = 0;
    TParte<TToleranciaDePerdaDeMercadoria> ToleranciaDePerdaDeMercadoria;
    TParte<TDiferencaDeFrete> DiferencaDeFrete;
    QString Especie;
    double Cubagem = 0;
    double Peso = 0;
    TParte<TPessoa> Remetente;
    TParte<TPessoa> Destinatario;
    TParte<TPessoa> Consignatario;
};

// The totals are plain fields, not sums: changing Combustivel or Pedagio leaves TotalOperacao and
// TotalViagem as they were. They are binary doubles, so 0.1 + 0.2 is not exactly 0.3; round before
// comparing or writing them.
class TValoresOT
{
public:
    double TotalOperacao = 0;
    double TotalViagem = 0;
    double TotalDeAdiantamento = 0;
    double TotalDeQuitacao = 0;
    double Combustivel = 0;
    double Pedagio = 0;
    double OutrosCreditos = 0;
    QString JustificativaOutrosCreditos;
    double Seguro = 0;
    double OutrosDebitos = 0;
    QString JustificativaOutrosDebitos;
};

using TPessoaCollection = TZORoObjectList<TPessoa>;
using TVeiculoCollection = TZORoObjectList<TVeiculoCollectionItem>;
using TNotaFiscalCollection = TZORoObjectList<TNotaFiscalCollectionItem>;

class TViagemCollectionItem
{
public:
    QString DocumentoViagem;
    int CodigoMunicipioOrigem = 0;
    int CodigoMunicipioDestino = 0;
    QString CepOrigem;
    QString CepDestino;
    int DistanciaPercorrida = 0;
    // A coordinate of 0 is also a real place on the equator or the prime meridian, so the value
    // alone cannot show whether it was set. TRota keeps its coordinates as text instead, where
    // empty shows it.
    double LatitudeOrigem = 0;
    double LongitudeOrigem = 0;
    double LatitudeDestino = 0;
    double LongitudeDestino = 0;
    TParte<TValoresOT> Valores;
    // A trip whose payment type is never set already reads as a bank transfer; there is no
    // starting value that means "not chosen". Payments and new operations start the same way.
    TpTipoPagamento TipoPagamento = TransferenciaBancaria;
    TParte<TInformacoesBancarias> InformacoesBancarias;
    TParte<TNotaFiscalCollection> NotasFiscais;
    int QtdViagens = 0;
};

class TPagamentoCollectionItem
{
public:
    QString IdIntegradora;
    QString IdPagamentoCliente;
    TDateTime DataDeLiberacao;
    double Valor = 0;
    TpTipoPagamento TipoPagamento = TransferenciaBancaria;
    // Starts as an advance, so any other kind of payment has to set its category explicitly or it
    // is taken for one.
    TpTipoCategoriaPagamento Categoria = tcpAdiantamento;
    QString Documento;
    QString IndicadorPagamento;
    QString CpfCnpjCreditado;
    int NumeroParcela = 0;
    QString CodigoPagamento;
    // Belongs to this payment alone. Bank data set on the trip or on the credited person is not
    // carried over here.
    TParte<TInformacoesBancarias> InformacoesBancarias;
    QString InformacaoAdicional;
    QString TipoChavePix;
    QString ValorChavePix;
    QString IdentificadorPix;
    QString CnpjFilialAbastecimento;
};

class TImpostos
{
public:
    double IRRF = 0;
    double SestSenat = 0;
    double INSS = 0;
    double ISSQN = 0;
    double OutrosImpostos = 0;
    QString DescricaoOutrosImpostos;
};

class TRotaPontoCollectionItem
{
public:
    QString PaisNome;
    QString EstadoNome;
    QString CidadeNome;
    int CidadeIbge = 0;
    QString CidadeCep;
    QString CidadeLatitude;
    QString CidadeLongitude;
    bool EixoSuspenso = false;
    double Km = 0;
};

using TRotaPontosCollection = TZORoObjectList<TRotaPontoCollectionItem>;

// Origin and destination are fixed fields and Pontos holds further points apart from them, so code
// that walks the whole route must handle the origin, the list and the destination separately.
class TRota
{
public:
    int Id = 0;
    int IdCliente = 0;
    QString Nome;
    QString OrigemCidadeNome;
    int OrigemCidadeIbge = 0;
    QString OrigemCidadeLatitude;
    QString OrigemCidadeLongitude;
    QString OrigemCidadeCep;
    QString OrigemEstadoNome;
    QString OrigemPaisNome;
    bool OrigemEixoSuspenso = false;
    QString DestinoCidadeNome;
    int DestinoCidadeIbge = 0;
    QString DestinoCidadeLatitude;
    QString DestinoCidadeLongitude;
    QString DestinoCidadeCep;
    QString DestinoEstadoNome;
    QString DestinoPaisNome;
    bool DestinoEixoSuspenso = false;
    TParte<TRotaPontosCollection> Pontos;
    bool ObterPostos = false;
    bool ObterUf = false;
};

class TPedagioPracaCollectionItem
{
public:
    int Id = 0;
    int Seq = 0;
    QString Nome;
    double Km = 0;
    double Valor = 0;
};

using TPedagioPracaCollection = TZORoObjectList<TPedagioPracaCollectionItem>;

// Serves both directions: requests send it with their flags and card data, and TRetEnvio has one
// of its own for the toll data that comes back. The two are separate objects, so an answer does
// not overwrite the request.
class TPedagio
{
public:
    QString CartaoNumero;
    QString Tag;
    bool IdaVolta = false;
    bool ObterPraca = false;
    bool ObterRota = false;
    bool Roteirizar = false;
    int SolucaoId = 0;
    int StatusId = 0;
    // Not tied to the Valor of the entries in Pracas; adding a toll plaza leaves this figure
    // unchanged.
    double Valor = 0;
    double ValorCarregado = 0;
    int TagEmissorId = 0;
    int Caminho = 0;
    QString Protocolo;
    double Km = 0;
    double Qtde = 0;
    QString TempoPercurso;
    TParte<TPedagioPracaCollection> Pracas;
};

class TPostoCollectionItem
{
public:
    QString Bandeira;
    QString DocumentoNumero;
    QString NomeFantasia;
    TParte<TEndereco> Endereco;
};

class TFreteItemCollectionItem
{
public:
    int Tipo = 0;
    // Starts at 4 instead of 0, so an item whose creator leaves this field alone still carries a
    // 4, and testing for 0 does not reveal an unset one.
    int TarifaQuantidade = 4;
    double Valor = 0;
};

using TPostoCollection = TZORoObjectList<TPostoCollectionItem>;
using TFreteItemCollection = TZORoObjectList<TFreteItemCollectionItem>;

class TFrete
{
public:
    double ValorBruto = 0;
    double ValorBaseApuracao = 0;
    TParte<TFreteItemCollection> Itens;
};

class TParcelaCollectionItem
{
public:
    TDateTime Data;
    int EfetivacaoTipo = 0;
    int FavorecidoTipoId = 0;
    QString NumeroCliente;
    int StatusId = 0;
    int Subtipo = 0;
    double Valor = 0;
};

// One discount band. The record does not relate it to its neighbours, so ascending limits and
// bands without overlap are up to the code that fills the list.
class TDescontoFaixaCollectionItem
{
public:
    double Ate = 0;
    double Percentual = 0;
};

using TParcelaCollection = TZORoObjectList<TParcelaCollectionItem>;
using TDescontoFaixaCollection = TZORoObjectList<TDescontoFaixaCollectionItem>;

class TQuitacao
{
public:
    bool Indicador = false;
    int OrigemPagamento = 0;
    int Prazo = 0;
    bool EntregaRessalva = false;
    int DescontoTipo = 0;
    double DescontoTolerancia = 0;
    TParte<TDescontoFaixaCollection> DescontoFaixas;
};

class TUfsCollectionItem
{
public:
    QString Sigla;
};

// Wraps a single text so it can be an element of an object list. Requests use it for remarks, and
// the answer for its trip and payment document lists.
class TMensagemCollectionItem
{
public:
    QString Mensagem;
};

class TConsultaTipoCargaCollectionItem
{
public:
    int Codigo = 0;
    tpTipoCarga Descricao = tpNaoAplicavel;
};

using TViagemCollection = TZORoObjectList<TViagemCollectionItem>;
using TPagamentoCollection = TZORoObjectList<TPagamentoCollectionItem>;
using TUfsCollection = TZORoObjectList<TUfsCollectionItem>;
using TMensagemCollection = TZORoObjectList<TMensagemCollectionItem>;
using TConsultaTipoCargaCollection = TZORoObjectList<TConsultaTipoCargaCollectionItem>;

// ---- requests ------------------------------------------------------------------------------

// Access data and operation of a request.
class TIntegradora
{
public:
    QString Token;
    QString Integrador;
    QString Senha;
    QString Usuario;
    TCIOTIntegradora Integradora = iNone;
    // Tells which request object of TCIOT is meant, so it must agree with the one that was filled.
    // Left unset, the request reads as a login.
    TpOperacao Operacao = opLogin;
};

// Head-office and branch CNPJ of the requests that carry them.
class TObjectBase
{
public:
    // Lets a derived request be destroyed through a TObjectBase pointer.
    virtual ~TObjectBase() = default;
    QString MatrizCNPJ;
    QString FilialCNPJ;
};

// The widest request: trips, payments, people, vehicles, route, toll, freight and instalments in
// one tree. Parts that look alike are independent, for example the Pagamentos and the Parcelas, or
// the Valor fields inside them and ValorFrete; setting one does not fill another.
class TAdicionarOperacao : public TObjectBase
{
public:
    TpTipoViagem TipoViagem = Indefinido;
    TpTipoPagamento TipoPagamento = TransferenciaBancaria;
    bool EmissaoGratuita = false;
    bool BloquearNaoEquiparado = false;
    QString IdOperacaoCliente;
    TDateTime DataInicioViagem;
    TDateTime DataFimViagem;
    int CodigoNCMNaturezaCarga = 0;
    double PesoCarga = 0;
    tpTipoEmbalagem TipoEmbalagem = teIndefinido;
    TParte<TViagemCollection> Viagens;
    TParte<TImpostos> Impostos;
    TParte<TPagamentoCollection> Pagamentos;
    TParte<TPessoa> Contratado;
    TParte<TMotorista> Motorista;
    TParte<TPessoa> Destinatario;
    TParte<TPessoa> Contratante;
    TParte<TPessoa> Subcontratante;
    TParte<TPessoa> Consignatario;
    TParte<TPessoa> TomadorServico;
    TParte<TPessoa> Remetente;
    TParte<TPessoa> ProprietarioCarga;
    TParte<TVeiculoCollection> Veiculos;
    QString CodigoIdentificacaoOperacaoPrincipal;
    TParte<TMensagemCollection> ObservacoesAoTransportador;
    TParte<TMensagemCollection> ObservacoesAoCredenciado;
    TpEntregaDocumentacao EntregaDocumentacao = edNenhum;
    int QuantidadeSaques = 0;
    int QuantidadeTransferencias = 0;
    double ValorSaques = 0;
    double ValorTransferencias = 0;
    int CiotNumero = 0;
    tpTipoCarga CodigoTipoCarga = tpNaoAplicavel;
    bool AltoDesempenho = false;
    TParte<TPessoaCollection> ContratantesCargaFracionada;
    bool ComposicaoVeicular = false;
    bool RetornoVazio = false;
    bool DestinacaoComercial = false;
    bool FreteRetorno = false;
    QString CepRetorno;
    int DistanciaRetorno = 0;
    TParte<TRota> Rota;
    QString VeiculoCategoria;
    QString VeiculoCategoriaEixoSuspenso;
    TParte<TPedagio> Pedagio;
    TParte<TPostoCollection> Postos;
    TParte<TFrete> Frete;
    TParte<TParcelaCollection> Parcelas;
    TParte<TQuitacao> Quitacao;
    int CargaPerfilId = 0;
    double CargaValorUnitario = 0;
    bool DiferencaFreteCredito = false;
    bool DiferencaFreteDebito = false;
    double DiferencaFreteTarifaMotorista = 0;
    QString ComprovacaoObservacao;
    TParte<TPessoa> CiotEmissor;
    int ContratacaoTipo = 0;
    // Separate from the Integrador in TIntegradora: setting either one leaves the other empty.
    QString Integrador;
    double ValorFrete = 0;
    TDateTime DataDeclaracao;
    // The flag and the justification below are not linked: setting one neither requires nor fills
    // the other.
    bool IndContingencia = false;
    QString JustificativaContingencia;
};

// Used for sending an owner and, in TRetEnvio, for the owner that comes back. In an answer, a
// false RNTRCAtivo or TACouEquiparado can mean "no" or simply "not reported", and Tipo already
// starts as tpTAC.
class TGravarProprietario
{
public:
    QString CNPJ;
    tpTipoPessoa TipoPessoa = tpIndefinido;
    QString RazaoSocial;
    QString RNTRC;
    TParte<TEndereco> Endereco;
    TParte<TTelefones> Telefones;
    TpTipoProprietario Tipo = tpTAC;
    bool TACouEquiparado = false;
    TDateTime DataValidadeRNTRC;
    bool RNTRCAtivo = false;
};

class TGravarVeiculo
{
public:
    // A plain field without the clean-up of TVeiculoCollectionItem::SetPlaca: "ABC-1D23" keeps its
    // hyphen here unless the caller removes it.
    QString Placa;
    QString Renavam;
    QString Chassi;
    QString RNTRC;
    int NumeroDeEixos = 0;
    int CodigoMunicipio = 0;
    QString Marca;
    QString Modelo;
    int AnoFabricacao = 0;
    int AnoModelo = 0;
    QString Cor;
    int Tara = 0;
    int CapacidadeKg = 0;
    int CapacidadeM3 = 0;
    TpTipoRodado TipoRodado = TpTipoRodado::trNaoAplicavel;
    TpTipoCarroceria TipoCarroceria = TpTipoCarroceria::tcNaoAplicavel;
};

class TGravarMotorista
{
public:
    QString CPF;
    QString Nome;
    QString CNH;
    TDateTime DataNascimento;
    QString NomeDeSolteiraDaMae;
    TParte<TEndereco> Endereco;
    TParte<TTelefones> Telefones;
};

class TObterOperacaoTransportePDF
{
public:
    QString CodigoIdentificacaoOperacao;
    QString DocumentoViagem;
};

// Holds values and no marks for which of them changed, so a weight or freight of 0 cannot be told
// from one that was not filled in.
class TRetificarOperacao
{
public:
    QString CodigoIdentificacaoOperacao;
    TDateTime DataInicioViagem;
    TDateTime DataFimViagem;
    int CodigoNCMNaturezaCarga = 0;
    double PesoCarga = 0;
    int CodigoMunicipioOrigem = 0;
    int CodigoMunicipioDestino = 0;
    TParte<TVeiculoCollection> Veiculos;
    int QuantidadeSaques = 0;
    int QuantidadeTransferencias = 0;
    double ValorSaques = 0;
    double ValorTransferencias = 0;
    tpTipoCarga CodigoTipoCarga = tpNaoAplicavel;
    QString CepOrigem;
    QString CepDestino;
    int DistanciaPercorrida = 0;
    double ValorFrete = 0;
};

// Offers three ways to name the operation: its identification code, the provider's id and the
// client's id. All start empty and the record does not choose among them or require one.
class TCancelarOperacao : public TObjectBase
{
public:
    QString CodigoIdentificacaoOperacao;
    QString IdOperacaoIntegradora;
    QString IdOperacaoCliente;
    QString Motivo;
};

class TAdicionarViagem
{
public:
    QString CodigoIdentificacaoOperacao;
    TParte<TViagemCollection> Viagens;
    TParte<TPagamentoCollection> Pagamentos;
    // Worded in the negative, so the starting false is the permissive setting.
    bool NaoAdicionarParcialmente = false;
};

class TAdicionarPagamento : public TObjectBase
{
public:
    QString CodigoIdentificacaoOperacao;
    QString IdOperacaoIntegradora;
    QString IdOperacaoCliente;
    TParte<TPagamentoCollection> Pagamentos;
};

class TCancelarPagamento
{
public:
    QString CodigoIdentificacaoOperacao;
    QString IdPagamentoCliente;
    QString Motivo;
};

// Its trips, payments, taxes and freight are fresh, empty objects. Nothing is taken over from the
// AdicionarOperacao of the same TCIOT, so whatever the closing has to report must be filled in
// again.
class TEncerrarOperacao : public TObjectBase
{
public:
    QString CodigoIdentificacaoOperacao;
    QString IdOperacaoIntegradora;
    QString IdOperacaoCliente;
    double PesoCarga = 0;
    TParte<TViagemCollection> Viagens;
    TParte<TPagamentoCollection> Pagamentos;
    TParte<TImpostos> Impostos;
    int QuantidadeSaques = 0;
    int QuantidadeTransferencias = 0;
    double ValorSaques = 0;
    double ValorTransferencias = 0;
    TParte<TFrete> Frete;
};

class TObterCodigoOperacaoTransporte : public TObjectBase
{
public:
    QString IdOperacaoIntegradora;
    QString IdOperacaoCliente;
    QString CodigoIdentificacaoOperacao;
    // This flag and the Obter flags after it start false, so each extra block of the answer has to
    // be asked for by setting its flag.
    bool PedagioObterPraca = false;
    bool PedagioObterRota = false;
    bool ObterFavorecido = false;
    bool ObterDocumento = false;
    bool ObterValores = false;
    bool ObterVeiculo = false;
    bool ObterQuitacao = false;
    bool ObterUf = false;
    bool ObterPostos = false;
    int AnoDeclaracao = 0;
};

class TAlterarDataLiberacaoPagamento
{
public:
    QString CodigoIdentificacaoOperacao;
    QString IdPagamentoCliente;
    TDateTime DataDeLiberacao;
    QString Motivo;
};

// Takes the full invoice record for each entry, so the persons and the freight difference are
// present even when only a key and a quantity are set.
class TRegistrarQuantidadeDaMercadoriaNoDesembarque
{
public:
    QString CodigoIdentificacaoOperacao;
    TParte<TNotaFiscalCollection> NotasFiscais;
};

class TRegistrarPagamentoQuitacao
{
public:
    QString CodigoIdentificacaoOperacao;
    QString TokenCompra;
    TParte<TNotaFiscalCollection> NotasFiscais;
};

class TIncluirCartaoPortador : public TObjectBase
{
public:
    TParte<TPessoa> Portador;
};

class TIncluirRota : public TObjectBase
{
public:
    TParte<TRota> Rota;
    TParte<TPedagio> Pedagio;
};

// Has a route and toll of its own, distinct from those in TIncluirRota and TAdicionarOperacao; a
// route filled for one of these requests has to be filled again for another.
class TRoterizar : public TObjectBase
{
public:
    QString VeiculoCategoria;
    QString VeiculoCategoriaEixoSuspenso;
    TParte<TRota> Rota;
    TParte<TPedagio> Pedagio;
};

class TPagamentoPedagio : public TObjectBase
{
public:
    QString CodigoIdentificacaoOperacao;
    QString IdOperacaoIntegradora;
    QString IdOperacaoCliente;
};

class TConsultarTransportador
{
public:
    QString CpfCnpjInteressado;
    QString CpfCnpjTransportador;
    QString RNTRCTransportador;
    // Full vehicle entries, not bare texts, so each plate goes through SetPlaca and is held
    // without separators.
    TParte<TVeiculoCollection> Placas;
};

// One CIOT request: the access data and operation, and one request object per operation.
class TCIOT
{
public:
    // All twenty request objects below exist side by side, and changing the operation here does
    // not clear them. A TCIOT reused for a second call still carries the first one's data, which
    // matters when the same operation is sent again.
    TParte<TIntegradora> Integradora;
    TParte<TGravarProprietario> GravarProprietario;
    TParte<TGravarVeiculo> GravarVeiculo;
    TParte<TGravarMotorista> GravarMotorista;
    TParte<TAdicionarOperacao> AdicionarOperacao;
    TParte<TObterOperacaoTransportePDF> ObterOperacaoTransportePDF;
    TParte<TRetificarOperacao> RetificarOperacao;
    TParte<TCancelarOperacao> CancelarOperacao;
    TParte<TAdicionarViagem> AdicionarViagem;
    TParte<TAdicionarPagamento> AdicionarPagamento;
    TParte<TCancelarPagamento> CancelarPagamento;
    TParte<TEncerrarOperacao> EncerrarOperacao;
    TParte<TObterCodigoOperacaoTransporte> ObterCodigoOperacaoTransporte;
    TParte<TAlterarDataLiberacaoPagamento> AlterarDataLiberacaoPagamento;
    TParte<TRegistrarQuantidadeDaMercadoriaNoDesembarque> RegistrarQuantidadeDaMercadoriaNoDesembarque;
    TParte<TRegistrarPagamentoQuitacao> RegistrarPagamentoQuitacao;
    TParte<TIncluirCartaoPortador> IncluirCartaoPortador;
    TParte<TIncluirRota> IncluirRota;
    TParte<TRoterizar> Roterizar;
    TParte<TPagamentoPedagio> PagamentoPedagio;
    TParte<TConsultarTransportador> ConsultarTransportador;
};

// ---- answer --------------------------------------------------------------------------------

// The answer of one call, filled by the answer readers. Sucesso is the provider's text.
class TRetEnvio
{
public:
    QString Mensagem;
    QString Codigo;
    int Versao = 0;
    QString Sucesso;
    QString ProtocoloServico;
    QString Token;
    // From here on the answer borrows request records, so a field added to one of them for sending
    // also appears in the answer, and the other way round.
    TParte<TGravarProprietario> Proprietario;
    TParte<TGravarVeiculo> Veiculo;
    TParte<TGravarMotorista> Motorista;
    // Kept as bytes because a PDF is binary: passing it through QString would alter bytes that are
    // not valid text.
    QByteArray PDF;
    QString PDFNomeArquivo;
    QString CodigoIdentificacaoOperacao;
    TDateTime DataRetificacao;
    TDateTime Data;
    QString Protocolo;
    // A count of its own, not the size of DocumentoViagem; the two can differ, so do not use it to
    // index that list.
    int QuantidadeViagens = 0;
    int QuantidadePagamentos = 0;
    TParte<TMensagemCollection> DocumentoViagem;
    TParte<TMensagemCollection> DocumentoPagamento;
    QString IdPagamentoCliente;
    // Starts as ecEmViagem, so an answer that reports no state looks the same as one for an
    // operation under way. Make sure the call returns a state before relying on it.
    tpEstadoCIOT EstadoCiot = ecEmViagem;
    TParte<TConsultaTipoCargaCollection> TipoCarga;
    TParte<TAlterarDataLiberacaoPagamento> AlterarDataLiberacaoPagamento;
    double ValorLiquido = 0;
    double ValorQuebra = 0;
    double ValorDiferencaDeFrete = 0;
    QString CartaoNumero;
    QString Digito;
    QString Id;
    TParte<TRota> Rota;
    TParte<TPedagio> Pedagio;
    TParte<TPostoCollection> Postos;
    TParte<TUfsCollection> Ufs;
    // Closing and cancellation each have a date and protocol of their own next to the general Data
    // and Protocolo, so one answer can carry all of them; an unreported date stays 0.
    TDateTime DataEncerramento;
    QString ProtocoloEncerramento;
    TDateTime DataCancelamento;
    QString ProtocoloCancelamento;
    QString AvisoTransportador;
    QString CodigoIdentificacaoOperacaoPrincipal;
    QString IdOperacaoCliente;
    TDateTime DataInicioViagem;
    TDateTime DataFimViagem;
    int DistanciaPercorrida = 0;
    tpTipoCarga CodigoTipoCarga = tpNaoAplicavel;
    int CodigoNCMNaturezaCarga = 0;
    double PesoCarga = 0;
    int CargaPerfilId = 0;
    double CargaValorUnitario = 0;
    QString VeiculoCategoria;
    TParte<TVeiculoCollection> Veiculos;
    TParte<TFrete> Frete;
    TParte<TParcelaCollection> Parcelas;
    TParte<TQuitacao> Quitacao;
    bool DiferencaFreteCredito = false;
    bool DiferencaFreteDebito = false;
    double DiferencaFreteTarifaMotorista = 0;
    QString CodigoVerificador;
    // Independent of Sucesso, which is text: false here only means that nothing set it. The record
    // has no reset and cannot be assigned over, so clearing all fields at once takes a new object.
    bool Excecao = false;
};
