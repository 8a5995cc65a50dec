#include "../../entities/db/BancoAtualizado.h"

#include "Controller.Mdfe.h"
#include "DTO.Mdfe.h"
#include "qxMDFe.h"

#include "ManifestoRodoviarioBanco.h"
#include "TestSupport.h"

#include <clocale>

using namespace Qt::StringLiterals;

namespace {

class ChecagemMDFe : public ConexaoPrincipalTeste
{
protected:
    void SetUp() override
    {
        ConexaoPrincipalTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Conecta();
        k = GravaManifestoRodoviario(Db());
        motor = std::make_unique<TqxMDFe>(0, false);
        // A clean start: no NF-e on a provider manifest and a toll component matching the voucher.
        Executa(u"DELETE FROM nfemdfe WHERE codmdfe = %1"_s.arg(k.codmdfe));
        Executa(u"UPDATE mdfe_comp SET vcomp = 2914.60 WHERE codmdfe_infpag = %1"_s.arg(k.codinfpag));
        Executa(u"INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp, vcomp, xcomp) VALUES (%1, 'Vale Pedágio', 85.40, '')"_s
                    .arg(k.codinfpag));
    }
    // A new payment group of the manifest; its key.
    int NovoPagamento(const QString &colunas, const QString &valores)
    {
        return Valor(u"INSERT INTO mdfe_infpag (codmdfe%1) VALUES (%2%3) RETURNING codmdfe_infpag"_s
                         .arg(colunas.isEmpty() ? QString() : u", "_s + colunas, QString::number(k.codmdfe),
                              valores.isEmpty() ? QString() : u", "_s + valores))
            .toInt();
    }
    void Checa()
    {
        erros.clear();
        avisos.clear();
        resultado = motor->ValidarMDFeAntesTransmissao(k.codmdfe, erros, avisos);
    }
    TManifestoGravado k;
    std::unique_ptr<TqxMDFe> motor;
    QStringList erros, avisos;
    bool resultado = false;
};

} // namespace

// The stored road manifest, cleaned as above, passes with the issuer-pays warning only.
TEST_F(ChecagemMDFe, ManifestoCompletoPassa)
{
    Checa();
    EXPECT_TRUE(resultado);
    EXPECT_EQ(erros, QStringList());
    EXPECT_EQ(avisos, QStringList{u"Responsável pelo pagamento do vale-pedágio é o próprio emitente: pela regra do MOC o "
                                   "CNPJ/CPF dele não vai no XML."_s});
    QStringList e, a;
    EXPECT_FALSE(motor->ValidarMDFeAntesTransmissao(999999, e, a));
    EXPECT_EQ(e, QStringList{u"MDF-e código 999999 não encontrado."_s});
}

// One change per case, one finding at the given position of its list.
TEST_F(ChecagemMDFe, UmAchadoPorCaso)
{
    struct Caso { const char *nome; QString sql; bool erro; QString texto; };
    const int m = k.codmdfe;
    const QString mdfe = u"UPDATE mdfe SET %1 WHERE codmdfe = "_s;
    const QString veic = u"UPDATE veiculomdfe SET %1 WHERE codveiculomdfe = %2"_s;
    const Caso casos[] = {
        {"1", mdfe.arg(u"tipoemitente = ' '"_s) + QString::number(m), true,
         u"Tipo do emitente não definido (Carga Própria ou Serviço de Transporte)."_s},
        {"3", mdfe.arg(u"uf = ''"_s) + QString::number(m), true, u"UF de origem (carregamento) não definida."_s},
        {"5", mdfe.arg(u"formaemissao = ''"_s) + QString::number(m), true,
         u"Forma de emissão não definida (Normal ou Contingência)."_s},
        {"6", mdfe.arg(u"numerodfe = 0"_s) + QString::number(m), true, u"Número do MDF-e não definido."_s},
        {"10", veic.arg(u"placa = 'AB-12'"_s).arg(k.codveiculo), false,
         u"Placa do veículo de tração \"AB-12\" parece inválida (esperado 7 caracteres alfanuméricos)."_s},
        {"11", veic.arg(u"rntrcveiculo = ' '"_s).arg(k.codveiculo), true,
         u"RNTRC do veículo de tração obrigatório para Prestador de Serviço (cStat 686/687)."_s},
        {"12", veic.arg(u"emitenteproprietario = 'Terceiro', cpfcnpj = '--'"_s).arg(k.codveiculo), true,
         u"Veículo de tração com proprietário terceiro deve ter CNPJ/CPF informado (F103/cStat 718)."_s},
        {"13", u"DELETE FROM condutornomdfe WHERE codmdfe = %1"_s.arg(m), true,
         u"Nenhum condutor cadastrado (rodoviário exige pelo menos 1 condutor)."_s},
        {"14", u"UPDATE condutormdfe SET cpfcondutor = '123' WHERE codcondutor = %1"_s.arg(k.codcondutor), true,
         u"Condutor \"JOSE DA SILVA\": CPF inválido (F100/cStat 645)."_s},
        {"16", u"DELETE FROM localcarregamento WHERE codmdfe = %1"_s.arg(m), true,
         u"Nenhum local de carregamento informado (aba Rota)."_s},
        {"20", u"UPDATE ctemdfe SET codcidade = NULL WHERE codmdfe = %1"_s.arg(m), true,
         u"CT-e #%1 sem cidade de descarga."_s.arg(k.codcte)},
        {"21", u"UPDATE ctemdfe SET chaveacesso = '123' WHERE codmdfe = %1"_s.arg(m), true,
         u"CT-e #%1 com chave de acesso inválida (esperado 44 dígitos)."_s.arg(k.codcte)},
        {"22", mdfe.arg(u"categcombveic = ''"_s) + QString::number(m), true,
         u"Categoria de combinação veicular obrigatória quando há vale-pedágio (F95/cStat 731)."_s},
        {"23", u"UPDATE pedagio SET cnpjempresafornecedoracnpj = '123' WHERE codmdfe = %1"_s.arg(m), true,
         u"CNPJ do fornecedor do vale-pedágio inválido (F96/cStat 732)."_s},
        {"25", u"UPDATE pedagio SET cnpjresponsavelpagamento = '123', cpfresponsavelpagamento = '45' WHERE codmdfe = %1"_s
             .arg(m), true, u"CNPJ/CPF do responsável pelo pagamento do vale-pedágio inválido (cStat 734)."_s},
        {"29", u"DELETE FROM mdfecontratante WHERE codmdfe = %1"_s.arg(m), false,
         u"Prestador de Serviço sem contratante cadastrado (aba Contratantes)."_s},
        {"33", u"UPDATE cidade SET uf = 'RJ' WHERE codigomunicipio = 3550308"_s, true,
         u"cStat 226: código do município do emitente (3550308) não pertence à UF do emitente \"RJ\" (cUF 33). "
         "Corrija o cadastro do emitente."_s},
        {"35", mdfe.arg(u"cmdf = 123456789"_s) + QString::number(m), true,
         u"cStat 897: cMDF (123456789) inválido - não cabe em 8 dígitos."_s},
        {"36", mdfe.arg(u"cmdf = 1, numerodfe = 1"_s) + QString::number(m), true,
         u"cStat 897: cMDF não pode ser igual ao número do MDF-e."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(c.sql);
        Checa();
        const QStringList &lista = c.erro ? erros : avisos;
        EXPECT_TRUE(lista.contains(c.texto)) << lista.join(u"\n"_s).toStdString();
        EXPECT_EQ(resultado, erros.isEmpty());
        // Back to the clean manifest for the next case.
        TearDown();
        SetUp();
    }
}
