#pragma once

#include "REZaVOvConfiguracoes.h"
#include "documento/ROZaZEDo.Conversao.h"

#include <QString>

class IniFile;

// The general group with the MDF-e document version.
class TGeralConfMDFe : public TGeralConf
{
public:
    using TGeralConf::TGeralConf;
    // Copies the parent's values and, from an MDF-e group, VersaoDF.
    void Assign(const TGeralConf &origem) override;
    // The general keys, then "VersaoDF" (0 for 1.00, 1 for 3.00) in the configuration's
    // SessaoIni; reading keeps the current value for a missing or unknown one.
    void GravarIni(IniFile &ini) const override;
    void LerIni(const IniFile &ini) override;

    TVersaoMDFe VersaoDF = TVersaoMDFe::ve300;
};

// The file group with the MDF-e and event folders and switches.
class TArquivosConfMDFe : public TArquivosConf
{
public:
    using TArquivosConf::TArquivosConf;
    void Assign(const TArquivosConf &origem) override;
    // The file keys, then the seven MDF-e keys in the configuration's SessaoIni; reading
    // keeps the current value of every key the INI lacks.
    void GravarIni(IniFile &ini) const override;
    void LerIni(const IniFile &ini) override;

    // The MDF-e folder: PathMDFe (else PathSalvar) + the separations + "MDFe"; created.
    QString GetPathMDFe(TDateTime data = {}, const QString &cnpj = {}, const QString &ie = {});
    // The event folder: PathEvento (else PathSalvar) + the separations + "Evento" and, with
    // AdicionarLiteral, the event's name ("Encerramento"); created. Throws
    // EREZaVOvException when it cannot be created.
    QString GetPathEvento(TZORoTipoEvento tipoEvento, const QString &cnpj = {}, const QString &ie = {},
                          TDateTime data = {});

    bool EmissaoPathMDFe = false;
    bool SalvarApenasMDFeProcessados = false;
    bool NormatizarMunicipios = false;
    QString PathMDFe;
    QString PathEvento;
    QString PathArquivoMunicipios;
    bool SalvarEvento = false;
};

// The MDF-e component's configuration: the fiscal-document groups with the MDF-e general and
// file groups, INI section "MDFe" and the service list "ROZaZEDoServicos".
// Made like its parent: TConfiguracoes::Nova<TConfiguracoesMDFe>(owner).
class TConfiguracoesMDFe : public TConfiguracoes
{
public:
    explicit TConfiguracoesMDFe(TREZaVOv *owner);

    TGeralConfMDFe &Geral() const { return static_cast<TGeralConfMDFe &>(TConfiguracoes::Geral()); }
    TArquivosConfMDFe &Arquivos() const { return static_cast<TArquivosConfMDFe &>(TConfiguracoes::Arquivos()); }

protected:
    std::unique_ptr<TGeralConf> CreateGeralConf() override;
    std::unique_ptr<TArquivosConf> CreateArquivosConf() override;
    std::unique_ptr<TWebServicesConf> CreateWebServicesConf() override;
};
