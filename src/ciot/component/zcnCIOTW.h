#pragma once

#include "RORuVUVOConversao.h"
#include "zcnGerador.h"

#include <QString>

#include <memory>

class TCIOT;
class TCIOTW;

// Base of the request writers: the generator the writer builds its text into. The base
// writes nothing: GerarXml and ObterNomeArquivo throw EREZaVOvException
// "<class>.GerarXml, não implementado" (".ObterNomeArquivo, não implementado").
class TCIOTWClass
{
public:
    // Writer options no writer of this system reads.
    struct TGeradorOpcoes
    {
        bool AjustarTagNro = true;
        bool NormatizarMunicipios = false;
        QString PathArquivoMunicipios;
        bool ValidarInscricoes = false;
    };

    explicit TCIOTWClass(TCIOTW &dono);
    virtual ~TCIOTWClass();
    TCIOTWClass(const TCIOTWClass &) = delete;
    TCIOTWClass &operator=(const TCIOTWClass &) = delete;

    TGerador &Gerador() { return m_gerador; }
    TGeradorOpcoes &Opcoes() { return m_opcoes; }
    TCIOT *CIOT = nullptr; // borrowed; set by the dispatcher
    int Ambiente = 0;      // 1 production, 2 homologation

    virtual QString ObterNomeArquivo();
    virtual bool GerarXml();

protected:
    virtual QString NomeClasse() const;
    TCIOTW &Dono() const { return m_dono; }

private:
    TCIOTW &m_dono;
    TGerador m_gerador;
    TGeradorOpcoes m_opcoes;
};

// The dispatcher: holds the writer of the chosen provider.
class TCIOTW
{
public:
    explicit TCIOTW(TCIOT *ciot); // borrowed; outlives the dispatcher
    ~TCIOTW();
    TCIOTW(const TCIOTW &) = delete;
    TCIOTW &operator=(const TCIOTW &) = delete;

    TCIOTIntegradora Integradora() const { return m_integradora; }
    // A new writer for another provider (its options and environment fresh); the same
    // provider keeps the writer held.
    void SetIntegradora(TCIOTIntegradora integradora);
    TCIOTWClass &CIOTWClass() const { return *m_writer; }
    TCIOT *CIOT() const { return m_ciot; }
    int Ambiente = 0; // stored only

    // No provider and a plain writer, with no model set.
    void Clear();
    // The held writer's GerarXml; what it throws passes.
    bool GerarXml();

private:
    std::unique_ptr<TCIOTWClass> CriarWriter(TCIOTIntegradora integradora);

    TCIOT *m_ciot;
    TCIOTIntegradora m_integradora = iNone;
    std::unique_ptr<TCIOTWClass> m_writer;
};
