/*
 * Puts the manifest engine behind the IMotorMDFe interface and decides which implementation the
 * screens get. Each TMotorMDFePrograma owns one TqxMDFe and hands every call straight to it, so
 * results, messages and error lists are the engine's own. CriaMotorMDFe consults a single
 * replaceable factory shared by the whole process, which DefineFabricaMotorMDFe sets.
 */
#include "uMotorMDFe.h"

#include "motor/qxMDFe.h"

namespace {
// Returns a reference to the one stored factory, so assigning to the result replaces it for later
// callers. Being a local static, it is built on first use and starts empty.
TFabricaMotorMDFe &FabricaMotorMDFe()
{
    static TFabricaMotorMDFe fabrica;
    return fabrica;
}
} // namespace

TMotorMDFePrograma::TMotorMDFePrograma(bool ExibeStatus) : m_motor(std::make_unique<TqxMDFe>(0, ExibeStatus)) {}

// Defaulted here and not in the header, because unique_ptr needs the complete TqxMDFe to delete it
// and the header only declares that class.
TMotorMDFePrograma::~TMotorMDFePrograma() = default;

void TMotorMDFePrograma::NomeiaManifesto(const QString &Nome)
{
    m_motor->NomeiaManifesto(Nome);
}

void TMotorMDFePrograma::AjustarDefaultsHeader(int CodMdfe)
{
    m_motor->AjustarDefaultsHeader(CodMdfe);
}

bool TMotorMDFePrograma::ValidarMDFeAntesTransmissao(int CodMdfe, QStringList &Erros, QStringList &Avisos)
{
    return m_motor->ValidarMDFeAntesTransmissao(CodMdfe, Erros, Avisos);
}

bool TMotorMDFePrograma::VerificarCertificado(int CodMdfe, QString &Mensagem)
{
    return m_motor->VerificarCertificado(CodMdfe, Mensagem);
}

bool TMotorMDFePrograma::Transmitir(int CodMdfe, QString &Mensagem, bool ForcarMesmoComErros)
{
    return m_motor->Transmitir(CodMdfe, Mensagem, ForcarMesmoComErros);
}

bool TMotorMDFePrograma::Consultar(int CodMdfe, const QString &ChaveAcesso, QString &Mensagem)
{
    return m_motor->Consultar(CodMdfe, ChaveAcesso, Mensagem);
}

bool TMotorMDFePrograma::StatusServico(QString &Mensagem)
{
    return m_motor->StatusServico(Mensagem);
}

bool TMotorMDFePrograma::Cancelar(int CodMdfe, const QString &Justificativa, QString &Mensagem)
{
    return m_motor->Cancelar(CodMdfe, Justificativa, Mensagem);
}

bool TMotorMDFePrograma::Encerrar(int CodMdfe, const QDateTime &DataHora, QString &Mensagem)
{
    return m_motor->Encerrar(CodMdfe, DataHora, Mensagem);
}

bool TMotorMDFePrograma::IncluirCondutor(int CodMdfe, const QString &Nome, const QString &Cpf, QString &Mensagem,
                                         int CodCondutor)
{
    return m_motor->IncluirCondutor(CodMdfe, Nome, Cpf, Mensagem, CodCondutor);
}

bool TMotorMDFePrograma::Imprimir(int CodMdfe, QString &Mensagem)
{
    return m_motor->Imprimir(CodMdfe, Mensagem);
}

bool TMotorMDFePrograma::EnviarEmail(int CodMdfe, const QString &EmailDestino, const QString &ComplementoMensagem,
                                     QString &Mensagem)
{
    return m_motor->EnviarEmail(CodMdfe, EmailDestino, ComplementoMensagem, Mensagem);
}

bool TMotorMDFePrograma::SalvarXmlEncerramento(int CodMdfe, const QString &PastaDestino, QString &Mensagem)
{
    return m_motor->SalvarXmlEncerramento(CodMdfe, PastaDestino, Mensagem);
}

bool TMotorMDFePrograma::ImprimirEncerramento(int CodMdfe, QString &Mensagem)
{
    return m_motor->ImprimirEncerramento(CodMdfe, Mensagem);
}

// Affects only engines created afterwards; those already handed out keep working as they are.
void DefineFabricaMotorMDFe(TFabricaMotorMDFe fabrica)
{
    FabricaMotorMDFe() = std::move(fabrica);
}

std::unique_ptr<IMotorMDFe> CriaMotorMDFe(bool ExibeStatus)
{
    // An empty std::function tests false, and calling it would throw, so the program's engine is
    // made instead. Each call gives a new engine owned by the caller.
    if (FabricaMotorMDFe())
        return FabricaMotorMDFe()(ExibeStatus);
    return std::make_unique<TMotorMDFePrograma>(ExibeStatus);
}
