#include "uMotorMDFe.h"

#include "qxMDFe.h"

using namespace Qt::StringLiterals;

namespace {
const QString kIndisponivelMotor = u"Esta função não está disponível nesta instalação."_s;

// The program's engine behind the port.
class TMotorMDFePrograma final : public IMotorMDFe
{
public:
    explicit TMotorMDFePrograma(bool ExibeStatus) : m_motor(0, ExibeStatus) {}

    void AjustarDefaultsHeader(int CodMdfe) override { m_motor.AjustarDefaultsHeader(CodMdfe); }
    bool ValidarMDFeAntesTransmissao(int CodMdfe, QStringList &Erros, QStringList &Avisos) override
    {
        return m_motor.ValidarMDFeAntesTransmissao(CodMdfe, Erros, Avisos);
    }
    bool Transmitir(int CodMdfe, QString &Mensagem, bool Forcar) override
    {
        return m_motor.Transmitir(CodMdfe, Mensagem, Forcar);
    }
    bool Consultar(int CodMdfe, const QString &Chave, QString &Mensagem) override
    {
        return m_motor.Consultar(CodMdfe, Chave, Mensagem);
    }
    bool StatusServico(QString &Mensagem) override { return m_motor.StatusServico(Mensagem); }
    bool Cancelar(int CodMdfe, const QString &Justificativa, QString &Mensagem) override
    {
        return m_motor.Cancelar(CodMdfe, Justificativa, Mensagem);
    }
    bool Encerrar(int CodMdfe, const QDateTime &DataHora, QString &Mensagem) override
    {
        return m_motor.Encerrar(CodMdfe, DataHora, Mensagem);
    }
    bool IncluirCondutor(int CodMdfe, const QString &Nome, const QString &Cpf, QString &Mensagem) override
    {
        return m_motor.IncluirCondutor(CodMdfe, Nome, Cpf, Mensagem);
    }
    // The printing, the e-mail and the closure files are not in the engine yet.
    bool Imprimir(int, QString &Mensagem) override { return Indisponivel(Mensagem); }
    bool EnviarEmail(int, const QString &, const QString &, QString &Mensagem) override
    {
        return Indisponivel(Mensagem);
    }
    bool SalvarXmlEncerramento(int, const QString &, QString &Mensagem) override { return Indisponivel(Mensagem); }
    bool ImprimirEncerramento(int, QString &Mensagem) override { return Indisponivel(Mensagem); }

private:
    static bool Indisponivel(QString &Mensagem)
    {
        Mensagem = kIndisponivelMotor;
        return false;
    }

    TqxMDFe m_motor;
};

TFabricaMotorMDFe &FabricaMotorMDFe()
{
    static TFabricaMotorMDFe fabrica;
    return fabrica;
}
} // namespace

void DefineFabricaMotorMDFe(TFabricaMotorMDFe fabrica)
{
    FabricaMotorMDFe() = std::move(fabrica);
}

std::unique_ptr<IMotorMDFe> CriaMotorMDFe(bool ExibeStatus)
{
    if (FabricaMotorMDFe())
        return FabricaMotorMDFe()(ExibeStatus);
    return std::make_unique<TMotorMDFePrograma>(ExibeStatus);
}
