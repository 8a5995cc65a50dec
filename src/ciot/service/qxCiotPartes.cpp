/*
 * Collects the parties of a manifest from the registrations and uses them to complete a CIOT
 * operation. PartesDoMdfeCiot builds the list; AplicarParteCiot fills a person from it, and
 * FaltasCadastroPamcard uses it to tell where incomplete data comes from. Both look a party up by
 * the digits of its document and stop at the first match, so the order of the list matters. The
 * remaining functions derive instalments, freight items and the trip type from data already
 * recorded, writing into the objects the caller passes.
 */
#include "qxCiotPartes.h"

#include "Controller.EmitenteDFe.h"
#include "Controller.Mdfe.h"
#include "Controller.MdfeComp.h"
#include "Controller.MdfeContratante.h"
#include "Controller.MdfeContratanteRel.h"
#include "Controller.MdfeInfPag.h"
#include "Controller.MdfeVeiculo.h"
#include "util/FiltroTexto.h"

#include <memory>

using namespace Qt::StringLiterals;

// Lists the company first, then the vehicle's owner, then the contractors, leaving out those
// without a document. Duplicates are kept: a company that is also a contractor appears twice, and
// lookups find its first entry, the one flagged as the company and so able to bring its address.
QList<TParteCiot> PartesDoMdfeCiot(qint32 codMdfe, const TEmitenteDFe *empresa)
{
    QList<TParteCiot> partes;
    if (empresa && !SomenteNumeros(empresa->Cnpjcpf).isEmpty())
        partes.append({SomenteNumeros(empresa->Cnpjcpf), QString(empresa->Razaosocial).trimmed(), {}, true, false});
    // Without the manifest the list still holds the company, when one was given.
    const std::unique_ptr<TMdfe> mdfe = ControllerMdfe::Obter(codMdfe);
    if (!mdfe || mdfe->Codmdfe <= 0)
        return partes;
    if (const auto veiculo = ControllerMdfeVeiculo::Obter(mdfe->Codveiculomdfe); veiculo && veiculo->Codveiculomdfe > 0) {
        const QString dono = SomenteNumeros(veiculo->Cpfcnpj);
        // An owner marked "Emitente" is the issuing company itself, which has its own entry above,
        // so it is not added again as a vehicle owner.
        if (!dono.isEmpty()
            && QString(veiculo->Emitenteproprietario).trimmed().compare(u"Emitente"_s, Qt::CaseInsensitive) != 0)
            partes.append({dono, QString(veiculo->Nome).trimmed(), QString(veiculo->Rntrcproprietario).trimmed(),
                           false, true});
    }
    if (const auto rels = ControllerMdfeContratanteRel::Listar(codMdfe)) {
        for (const auto &rel : *rels) {
            const auto c = ControllerMdfeContratante::Obter(rel->Codcontratante);
            if (c && c->Codcontratante > 0 && !SomenteNumeros(c->Cnpjcpf).isEmpty())
                partes.append({SomenteNumeros(c->Cnpjcpf), QString(c->Razaosocialnome).trimmed(), {}, false, false});
        }
    }
    return partes;
}

void PreencherEmpresaCiot(TPessoa &pessoa, const TEmitenteDFe &empresa)
{
    pessoa.CpfOuCnpj = SomenteNumeros(empresa.Cnpjcpf);
    pessoa.NomeOuRazaoSocial = empresa.Razaosocial;
    TEndereco &endereco = *pessoa.Endereco;
    endereco.CEP = SomenteNumeros(empresa.Cep);
    endereco.Rua = empresa.Logradouro;
    endereco.Numero = empresa.Numero;
    endereco.Complemento = empresa.Complemento;
    endereco.Bairro = empresa.Bairro;
    endereco.CodigoMunicipio = empresa.Codigomunicipio;
    endereco.xMunicipio = empresa.Nomecidade;
    endereco.Uf = empresa.Uf;
    // "(AA)NNNN-NNNN": the area code, then the number.
    const QString telefone = SomenteNumeros(empresa.Telefone);
    // Needs two digits of area code and at least eight of number: "(11)3333-4444" becomes
    // 1133334444, giving DDD 11 and number 33334444. A shorter or blank telephone leaves the
    // person's fields as they were.
    if (telefone.size() >= 10) {
        pessoa.Telefones->Fixo->DDD = telefone.left(2).toInt();
        pessoa.Telefones->Fixo->Numero = telefone.mid(2).toInt();
    }
}

void AplicarParteCiot(TParte<TPessoa> &pessoa, const QString &documento, const QString &rntrc,
                      const QList<TParteCiot> &partes, const TEmitenteDFe *empresa)
{
    const QString digitos = SomenteNumeros(documento);
    // No document means no party to apply, so the person stays untouched, even when an RNTRC was
    // passed.
    if (digitos.isEmpty())
        return;
    // Compared by digits, so the same document with other punctuation keeps all that was filled
    // before, and only the RNTRC below may change.
    if (SomenteNumeros(pessoa->CpfOuCnpj) != digitos) {
        // Another party: nothing of the one filled before stays with it.
        auto nova = std::make_unique<TPessoa>();
        // Who pays belongs to the role in the operation and not to the party, so it is carried
        // over to the new person.
        nova->ResponsavelPeloPagamento = pessoa->ResponsavelPeloPagamento;
        nova->CpfOuCnpj = digitos;
        // A document found in no entry still replaces the person, who then has only the document
        // and the payment choice.
        for (const TParteCiot &p : partes) {
            if (p.Documento != digitos)
                continue;
            if (p.Empresa && empresa)
                PreencherEmpresaCiot(*nova, *empresa);
            // Set after the company's data, so the name from the list replaces the one
            // PreencherEmpresaCiot wrote; swapping the two steps would reverse that.
            nova->NomeOuRazaoSocial = p.Nome;
            nova->RNTRC = p.RNTRC;
            break;
        }
        pessoa.Substituir(std::move(nova));
    }
    // Runs after the replacement so that it reaches the new person. An RNTRC passed in wins over
    // the one from the list, and a blank one keeps what is there.
    if (!rntrc.trimmed().isEmpty())
        pessoa->RNTRC = rntrc.trimmed();
}

QString FaltasCadastroPamcard(const TAdicionarOperacao &op, const QList<TParteCiot> &partes)
{
    struct TFavorecido
    {
        QString papel;
        const TPessoa *pessoa;
    };
    // Holds pointers into the operation, not copies, so they are good only while op lives.
    const TFavorecido favorecidos[] = {{u"Contratado"_s, &*op.Contratado},
                                       {u"Subcontratante"_s, &*op.Subcontratante},
                                       {u"Motorista"_s, &*op.Motorista}};
    QStringList linhas;
    bool doVeiculo = false;
    bool daEmpresa = false;
    for (const TFavorecido &f : favorecidos) {
        const TPessoa &p = *f.pessoa;
        const QString documento = SomenteLetrasENumeros(p.CpfOuCnpj);
        // A role without a document is not filled in this operation, so nothing is demanded of it.
        if (documento.isEmpty())
            continue;
        const TEndereco &e = *p.Endereco;
        QStringList faltas;
        // The CEP is reduced to digits first, so a field holding only punctuation counts as
        // missing. The order here is the order in which the user reads the gaps.
        const std::pair<QString, QString> campos[] = {{u"nome"_s, p.NomeOuRazaoSocial},
                                                      {u"logradouro"_s, e.Rua},
                                                      {u"número"_s, e.Numero},
                                                      {u"bairro"_s, e.Bairro},
                                                      {u"complemento"_s, e.Complemento},
                                                      {u"CEP"_s, SomenteNumeros(e.CEP)}};
        for (const auto &[nome, valor] : campos)
            if (valor.trimmed().isEmpty())
                faltas << nome;
        if (faltas.isEmpty())
            continue;
        // Looks up the origin only of a payee with gaps, to choose the advice at the end. The
        // first entry wins, so a company that also appears as contractor leads to the advice on
        // the issuer's address.
        for (const TParteCiot &parte : partes) {
            if (parte.Documento == SomenteNumeros(documento)) {
                doVeiculo = doVeiculo || parte.Veiculo;
                daEmpresa = daEmpresa || parte.Empresa;
                break;
            }
        }
        const QString nome = p.NomeOuRazaoSocial.trimmed();
        // A blank name drops the parentheses as well: "- Motorista 12345678901: falta nome, CEP."
        linhas << u"- %1 %2%3: falta %4."_s.arg(f.papel, documento, nome.isEmpty() ? QString() : u" ("_s + nome + u')',
                                                 faltas.join(u", "_s));
    }
    // An empty text tells the caller that each payee with a document has all six fields.
    if (linhas.isEmpty())
        return {};
    QString texto = u"A Pamcard exige nome e endereço completo (logradouro, número, bairro, complemento e CEP) de "
                    u"cada favorecido, e o cadastro não os tem. Nada foi enviado.\r\n"_s
        + linhas.join(u"\r\n"_s);
    if (daEmpresa)
        texto += u"\r\nComplete o endereço do emitente em Configurações › Gerais › Emitente."_s;
    if (doVeiculo)
        texto += u"\r\nO cadastro do veículo não guarda o endereço do proprietário."_s;
    return texto;
}

void ParcelasDosPagamentosCiot(TAdicionarOperacao &op)
{
    // Emptied first so that a second call rebuilds the instalments instead of doubling them. Each
    // payment gives one instalment, in the same order, and no payments leave the list empty.
    op.Parcelas->Clear();
    for (const TPagamentoCollectionItem &pagamento : *op.Pagamentos) {
        TParcelaCollectionItem &parcela = op.Parcelas->New();
        parcela.Data = pagamento.DataDeLiberacao;
        parcela.EfetivacaoTipo = 1;
        parcela.FavorecidoTipoId = 1; // the hired carrier, payee type 1
        parcela.NumeroCliente = pagamento.IdPagamentoCliente;
        parcela.Valor = pagamento.Valor;
    }
}

void ItensDeFreteDoMdfeCiot(qint32 codMdfe, TFreteItemCollection &itens)
{
    // Flattens two levels into one list: two payments with three components each give six items,
    // which no longer tell their payment. Earlier items are dropped first.
    itens.Clear();
    const auto pagamentos = ControllerMdfeInfPag::Listar(codMdfe);
    for (const auto &pag : *pagamentos) {
        const auto componentes = ControllerMdfeComp::ListarPorInfPag(pag->Codmdfe_infpag);
        for (const auto &comp : *componentes) {
            TFreteItemCollectionItem &item = itens.New();
            // The stored type is text: "01" becomes 1, and text that is not a number becomes 0.
            item.Tipo = QString(comp->Tpcomp).trimmed().toInt();
            item.Valor = comp->Vcomp;
        }
    }
}

TpTipoViagem TipoViagemDaOperacaoCiot(qint32 tipoOperacao)
{
    // Only 2 and 3 have a trip type of their own; any other value, 0 and negatives included, falls
    // to Padrao.
    return tipoOperacao == 2 ? Fracionado : tipoOperacao == 3 ? TAC_Agregado : Padrao;
}
