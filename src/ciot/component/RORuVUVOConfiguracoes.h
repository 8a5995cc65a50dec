#pragma once

#include "REZaVOvConfiguracoes.h"
#include "RORuVUVOConversao.h"

// General settings of the CIOT component: the provider and its account.
class TGeralConfCIOT : public TGeralConf
{
public:
    using TGeralConf::TGeralConf;
    void Assign(const TGeralConf &origem) override;
    // The general keys, then the provider's in section "CIOT"; the account password goes to
    // the owner-only password file, never to the INI. Reading keeps the current value of a
    // missing key and of a number that names no provider or version.
    void GravarIni(IniFile &ini) const override;
    void LerIni(const IniFile &ini) override;

    TCIOTIntegradora Integradora = ieFrete;
    TVersaoCIOT VersaoDF = ve500;
    QString Usuario;
    QString Senha;
    QString CNPJEmitente; // names the company folder of the CIOT files
    QString HashIntegrador;
};

class TArquivosConfCIOT : public TArquivosConf
{
public:
    using TArquivosConf::TArquivosConf;
    void Assign(const TArquivosConf &origem) override;
    // The file keys, then EmissaoPathCIOT and PathCIOT in section "CIOT".
    void GravarIni(IniFile &ini) const override;
    void LerIni(const IniFile &ini) override;

    bool EmissaoPathCIOT = false; // kept; the folder rule does not read it
    QString PathCIOT;             // base folder of the CIOT files; PathSalvar when empty

    // PathCIOT (or PathSalvar), then the CNPJ, model ("CIOT"), date and literal "CIOT"
    // folders the separation settings ask for; created when missing. Throws
    // EREZaVOvException when it cannot be created.
    QString GetPathCIOT(TDateTime data = {}, const QString &cnpj = {});
};

// The configuration of the CIOT component: INI section "CIOT", service-address list
// "RORuVUVOServicos". Made through TConfiguracoes::Nova<TConfiguracoesCIOT>(owner).
class TConfiguracoesCIOT : public TConfiguracoes
{
public:
    explicit TConfiguracoesCIOT(TREZaVOv *owner);

    TGeralConfCIOT &Geral() const { return static_cast<TGeralConfCIOT &>(TConfiguracoes::Geral()); }
    TArquivosConfCIOT &Arquivos() const { return static_cast<TArquivosConfCIOT &>(TConfiguracoes::Arquivos()); }

    // The general, web-service, certificate and file groups; the technician group is not copied.
    void Assign(const TConfiguracoes &origem) override;

protected:
    std::unique_ptr<TGeralConf> CreateGeralConf() override;
    std::unique_ptr<TWebServicesConf> CreateWebServicesConf() override;
    std::unique_ptr<TArquivosConf> CreateArquivosConf() override;
};
