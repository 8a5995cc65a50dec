#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the manifest screens ask of the MDF-e engine; each action returns whether it succeeded
// and a text for the user. The default factory makes the engine of the program (company 0);
// tests put a fake one in its place.
class IMotorMDFe
{
public:
    virtual ~IMotorMDFe() = default;
    // The manifest the following actions are about, in the clerk's words, for the waiting window.
    virtual void NomeiaManifesto(const QString &Nome) = 0;
    virtual void AjustarDefaultsHeader(int CodMdfe) = 0;
    virtual bool ValidarMDFeAntesTransmissao(int CodMdfe, QStringList &Erros, QStringList &Avisos) = 0;
    // Whether the certificate the engine's first request about CodMdfe takes can sign (0: a request
    // about no one manifest); otherwise why.
    virtual bool VerificarCertificado(int CodMdfe, QString &Mensagem) = 0;
    virtual bool Transmitir(int CodMdfe, QString &Mensagem, bool ForcarMesmoComErros) = 0;
    virtual bool Consultar(int CodMdfe, const QString &ChaveAcesso, QString &Mensagem) = 0;
    virtual bool StatusServico(QString &Mensagem) = 0;
    virtual bool Cancelar(int CodMdfe, const QString &Justificativa, QString &Mensagem) = 0;
    virtual bool Encerrar(int CodMdfe, const QDateTime &DataHora, QString &Mensagem) = 0;
    // CodCondutor: the driver whose link the engine stores with the registration.
    virtual bool IncluirCondutor(int CodMdfe, const QString &Nome, const QString &Cpf, QString &Mensagem,
                                 int CodCondutor) = 0;
    virtual bool Imprimir(int CodMdfe, QString &Mensagem) = 0;
    virtual bool EnviarEmail(int CodMdfe, const QString &Para, const QString &Complemento, QString &Mensagem) = 0;
    virtual bool SalvarXmlEncerramento(int CodMdfe, const QString &Pasta, QString &Mensagem) = 0;
    virtual bool ImprimirEncerramento(int CodMdfe, QString &Mensagem) = 0;
};

class TqxMDFe;

// The program's engine (company 0) behind the port. The printing, the e-mail and the closure
// files are not in the engine yet: they answer false with a message.
class TMotorMDFePrograma final : public IMotorMDFe
{
public:
    // Throws what creating the engine throws.
    explicit TMotorMDFePrograma(bool ExibeStatus);
    ~TMotorMDFePrograma() override;

    TqxMDFe &Motor() const { return *m_motor; }

    void NomeiaManifesto(const QString &Nome) override;
    void AjustarDefaultsHeader(int CodMdfe) override;
    bool ValidarMDFeAntesTransmissao(int CodMdfe, QStringList &Erros, QStringList &Avisos) override;
    bool VerificarCertificado(int CodMdfe, QString &Mensagem) override;
    bool Transmitir(int CodMdfe, QString &Mensagem, bool ForcarMesmoComErros) override;
    bool Consultar(int CodMdfe, const QString &ChaveAcesso, QString &Mensagem) override;
    bool StatusServico(QString &Mensagem) override;
    bool Cancelar(int CodMdfe, const QString &Justificativa, QString &Mensagem) override;
    bool Encerrar(int CodMdfe, const QDateTime &DataHora, QString &Mensagem) override;
    bool IncluirCondutor(int CodMdfe, const QString &Nome, const QString &Cpf, QString &Mensagem,
                         int CodCondutor) override;
    bool Imprimir(int CodMdfe, QString &Mensagem) override;
    bool EnviarEmail(int CodMdfe, const QString &Para, const QString &Complemento, QString &Mensagem) override;
    bool SalvarXmlEncerramento(int CodMdfe, const QString &Pasta, QString &Mensagem) override;
    bool ImprimirEncerramento(int CodMdfe, QString &Mensagem) override;

private:
    std::unique_ptr<TqxMDFe> m_motor;
};

using TFabricaMotorMDFe = std::function<std::unique_ptr<IMotorMDFe>(bool ExibeStatus)>;

// An empty factory restores the program's engine.
void DefineFabricaMotorMDFe(TFabricaMotorMDFe fabrica);
// Throws what creating the engine throws.
std::unique_ptr<IMotorMDFe> CriaMotorMDFe(bool ExibeStatus);
