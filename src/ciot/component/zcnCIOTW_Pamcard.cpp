/*
 * Builds the request body for Pamcard's freight service: one arg0 element holding a context name
 * and a flat run of "fields" entries, each a key and a value. GerarXml chooses the context and the
 * generator from the operation set on the integrator. That generator reads its own request object
 * on CIOT and passes the data to GerarChaveValor, which decides whether an optional value is
 * written at all. Nested data is flattened into dotted keys, with list items numbered from 1 after
 * a key that gives their count. Text and alerts gather in the object returned by Gerador(), so the
 * order of the calls is the order of the body. Two member counters number the people of a contract
 * and of each fiscal document, and must be reset before their group starts.
 */
#include "zcnCIOTW_Pamcard.h"

#include "util/DateTime.h"
#include "util/FiltroTexto.h"
#include "zcnCIOT.h"

using namespace Qt::StringLiterals;

namespace {
// Keeps the case of the text, unlike ALNUM below, whose name differs only in case; calling the
// wrong one still compiles. Used for licence plates: "ABC-1D23" becomes "ABC1D23", which fits the
// seven characters allowed for the key.
QString Alnum(const QString &texto)
{
    return SomenteLetrasENumeros(texto);
}

// Normal form for documents, used both to test and to send them. Upper case matters because a CNPJ
// may hold letters, so "12.abc.345/01de-35" becomes "12ABC34501DE35".
QString ALNUM(const QString &texto)
{
    return SomenteLetrasENumeros(texto).toUpper();
}

// Neither result is empty, so a flag sent through here is written even when its key is optional:
// false goes out as "N". To leave a false flag out, pass an empty text instead, as GerarQuitacao
// does.
QString SN(bool valor)
{
    return valor ? u"S"_s : u"N"_s;
}

// A document of eleven letters and digits is a person's CPF; any other is a CNPJ.
bool EhCpf(const QString &documento)
{
    // The length is taken after the punctuation is gone: "111.222.333-44" has 14 characters but 11
    // remain, so it is a CPF. An empty document gives false as well, so test TemDocumento first
    // where there may be none.
    return ALNUM(documento).size() == 11;
}

// Must stay the same test as the early returns in GerarFavorecido and GerarPessoaFiscal. The
// counts sent ahead of those groups are added up with this function, and would disagree with the
// groups written if the two tests differed. Text made of punctuation alone counts as no document.
bool TemDocumento(const TPessoa &pessoa)
{
    return !ALNUM(pessoa.CpfOuCnpj).isEmpty();
}

// Wraps the date under its own type. GerarChaveValor checks for exactly that type in a tcDatVcto
// value and takes anything else for an empty date.
QVariant Data(TDateTime data)
{
    return QVariant::fromValue(data);
}

// The key of the n-th item: "%1" in the pattern becomes n.
QString Item(const QString &padrao, int n)
{
    // With n = 12, "viagem.ponto%1.cidade.cep" becomes "viagem.ponto12.cidade.cep". Callers raise
    // n before the first use, so numbering starts at 1.
    return padrao.arg(n);
}

// An empty result means the operation is not supported, and GerarXml stops on it. A new operation
// needs a case here and another in the switch of GerarXml: missing here, it is refused; missing
// there, the body would hold the context and nothing else.
QString Contexto(TpOperacao operacao)
{
    switch (operacao) {
    case opAdicionar: return u"InsertFreightContract"_s;
    case opAdicionarPagamento: return u"PayParcel"_s;
    case opObterCodigoIOT: return u"FindFreightContract"_s;
    case opCancelar: return u"CancelTrip"_s;
    case opEncerrar: return u"CloseFreightContract"_s;
    case opIncluirRota: return u"InsertRoute"_s;
    case opRoteirizar: return u"Router"_s;
    case opIncluirCartaoPortador: return u"InsertCardFreight"_s;
    case opPagamentoPedagio: return u"PayToll"_s;
    default: return {};
    }
}
} // namespace

QString TCIOTW_Pamcard::NomeClasse() const
{
    return u"TCIOTW_Pamcard"_s;
}

// Returns true only when a body was built and no alert was raised. The request object of the
// chosen operation must be filled in on CIOT before the call, since the generators read straight
// from it.
bool TCIOTW_Pamcard::GerarXml()
{
    TGerador &g = Gerador();
    // The generator object keeps its content between calls. An alert left from an earlier run
    // would make this one return false, and old text would mix with the new body.
    g.ListaDeAlertas.clear();
    g.ArquivoFormatoXML.clear();
    g.LayoutArquivoTXT.clear();
    g.ArquivoFormatoTXT.clear();

    const TpOperacao operacao = CIOT->Integradora->Operacao;
    const QString contexto = Contexto(operacao);
    if (contexto.isEmpty()) {
        // No body: the transport refuses to send it.
        g.wAlerta({}, u"Operacao"_s, u"Operação"_s, u"Operação não disponível para a integradora Pamcard."_s);
        return false;
    }
    // Opens the element that the "/arg0" call below closes; the leading slash marks the end of a
    // group. Whatever the operation writes has to fall between the two.
    g.wGrupo(u"arg0"_s);
    g.wCampo(tcStr, {}, u"context"_s, 1, 99, 1, contexto);
    // Runs after the context is written, so the key and value entries follow it. The default case
    // is not reached, because an operation without a context has already returned.
    switch (operacao) {
    case opAdicionar: GerarInsertFreightContract(); break;
    case opAdicionarPagamento: GerarPayParcel(); break;
    case opObterCodigoIOT: GerarFindFreightContract(); break;
    case opCancelar: GerarCancelTrip(); break;
    case opEncerrar: GerarCloseFreightContract(); break;
    case opIncluirRota: GerarInsertRoute(); break;
    case opRoteirizar: GerarRouter(); break;
    case opIncluirCartaoPortador: GerarInsertCardFreight(); break;
    case opPagamentoPedagio: GerarPayToll(); break;
    default: break;
    }
    g.wGrupo(u"/arg0"_s);
    // Alerts do not stop the generation: the body is complete up to the closing group even when
    // the result is false, and the list tells what was wrong with it.
    return g.ListaDeAlertas.isEmpty();
}

// Writes one "fields" entry, or nothing when the value is empty and ocorrencias is 0. What counts
// as empty depends on tipo, so the type passed by a caller decides not only the format but also
// whether a zero is sent. With ocorrencias 1 the entry is written whatever the value, and judging
// it is left to wCampo.
void TCIOTW_Pamcard::GerarChaveValor(TZORoTipoCampo tipo, const QString &id, const QString &chave, int minimo,
                                     int maximo, int ocorrencias, const QVariant &valor, const QString &descricao,
                                     bool parseTextoXML, const QString &atributo)
{
    bool vazio = false;
    switch (tipo) {
    case tcInt: {
        bool ok = false;
        // The value goes through text, so numbers held as strings work too: " 0005 " gives 5. Text
        // that is not a number, or is beyond the range of int, fails to convert and counts as
        // zero, which drops an optional key. Long identifiers therefore have to be sent as tcStr.
        const int numero = valor.toString().trimmed().toInt(&ok);
        vazio = (ok ? numero : 0) == 0 && ocorrencias == 0;
        break;
    }
    case tcDe2:
    case tcDe3: {
        bool ok = false;
        // An optional amount of 0.00 is left out, while 0.01 is sent. A required one is written
        // even when it is zero.
        const double numero = valor.toDouble(&ok);
        vazio = (ok ? numero : 0) == 0 && ocorrencias == 0;
        break;
    }
    case tcDatVcto:
        // The type is checked first, because value() on a variant of another type would just give
        // a default date. A date of zero means that none was filled in.
        vazio = valor.metaType() != QMetaType::fromType<TDateTime>() || valor.value<TDateTime>().IsDateZero();
        break;
    // Text is empty only when it has no characters, so "0" and a single space are both sent. This
    // is where a number passed as tcStr differs from the same number passed as tcInt.
    default: vazio = valor.toString().isEmpty(); break;
    }
    if (ocorrencias <= 0 && vazio)
        return;

    TGerador &g = Gerador();
    // Key and value are wrapped in their own group, opened only after the test above, so a skipped
    // value leaves no key behind without its value.
    g.wGrupo(u"fields"_s);
    g.wCampo(tcStr, {}, u"key"_s, 1, 99, ocorrencias, chave);
    // The tag is "value" for every entry, so the key goes into the description to tell the fields
    // apart. With no description the trim removes the joining space: "viagem.id " becomes
    // "viagem.id".
    g.wCampo(tipo, id, u"value"_s, minimo, maximo, ocorrencias, valor, (chave + u' ' + descricao).trimmed(),
             parseTextoXML, atributo);
    g.wGrupo(u"/fields"_s);
}

// First step of each operation's data: who is contracting, and for which branch. It takes the
// common base of the request objects, so one method serves them all.
void TCIOTW_Pamcard::GerarIdentificacao(const TObjectBase &base)
{
    GerarChaveValor(tcStr, {}, u"viagem.contratante.documento.numero"_s, 1, 20, 1, ALNUM(base.MatrizCNPJ));
    const QString filial = ALNUM(base.FilialCNPJ);
    // The branch is optional as a whole. Its type is a constant and would be written even without
    // a number, so both keys are skipped together here.
    if (filial.isEmpty())
        return;
    // Type 1 is the code used for a CNPJ throughout these requests; a CPF is 2.
    GerarChaveValor(tcInt, {}, u"viagem.unidade.documento.tipo"_s, 1, 1, 1, 1);
    GerarChaveValor(tcStr, {}, u"viagem.unidade.documento.numero"_s, 1, 20, 1, filial);
}

// ---- freight contract --------------------------------------------------------------------------

void TCIOTW_Pamcard::GerarInsertFreightContract()
{
    const TAdicionarOperacao &o = *CIOT->AdicionarOperacao;
    // GerarFavorecido numbers its keys with this member and never resets it. Without this line a
    // second contract built by the same object would go on from the last number, starting at
    // "viagem.favorecido4" after a contract with three people.
    m_indiceFavorecido = 0;
    GerarIdentificacao(o);

    // The count goes out before the people, so it is worked out in advance. With a contractor and
    // a driver but no subcontractor it is 2, and the groups are favorecido1 with type 1 and
    // favorecido2 with type 3.
    const int favorecidos =
        int(TemDocumento(*o.Contratado)) + int(TemDocumento(*o.Subcontratante)) + int(TemDocumento(*o.Motorista));
    GerarChaveValor(tcInt, {}, u"viagem.favorecido.qtde"_s, 1, 2, 1, favorecidos);
    // The first argument is the role (1 contractor, 2 subcontractor, 3 driver), not the position.
    // The position comes from the counter and shifts down when someone has no document.
    GerarFavorecido(1, *o.Contratado);
    GerarFavorecido(2, *o.Subcontratante);
    GerarFavorecido(3, *o.Motorista);

    GerarChaveValor(tcStr, {}, u"viagem.contrato.numero"_s, 1, 30, 0, o.CodigoIdentificacaoOperacaoPrincipal);
    // Text, as the query that follows sends it: an identifier such as "MDFe-12" must not become 0.
    GerarChaveValor(tcStr, {}, u"viagem.id.cliente"_s, 1, 18, 1, o.IdOperacaoCliente);
    // Both travel dates are required, so they are written even when not filled in, instead of
    // being dropped as an optional date would be.
    GerarChaveValor(tcDatVcto, {}, u"viagem.data.partida"_s, 1, 10, 1, Data(o.DataInicioViagem));
    GerarChaveValor(tcDatVcto, {}, u"viagem.data.termino"_s, 1, 10, 1, Data(o.DataFimViagem));

    GerarVeiculos();

    // Only the first trip is described, here and in GerarDocumentos. The list may be empty, so it
    // is tested before its first element is read.
    if (!o.Viagens->IsEmpty())
        GerarChaveValor(tcInt, {}, u"viagem.distancia.km"_s, 1, 10, 1, (*o.Viagens)[0].DistanciaPercorrida);
    GerarChaveValor(tcInt, {}, u"viagem.carga.tipo"_s, 1, 2, 1, tpTipoCargaToStr(o.CodigoTipoCarga));
    // Minimum and maximum are both 4: the goods code is expected with exactly four digits.
    GerarChaveValor(tcInt, {}, u"viagem.carga.natureza"_s, 4, 4, 1, o.CodigoNCMNaturezaCarga);
    GerarChaveValor(tcDe2, {}, u"viagem.carga.peso"_s, 1, 7, 1, o.PesoCarga);
    GerarChaveValor(tcInt, {}, u"viagem.carga.perfil.id"_s, 1, 1, 0, o.CargaPerfilId);
    GerarChaveValor(tcDe2, {}, u"viagem.carga.valorunitario"_s, 1, 11, 0, o.CargaValorUnitario);
    GerarChaveValor(tcStr, {}, u"viagem.carga.destinacaocomercial.indicador"_s, 1, 1, 0, SN(o.DestinacaoComercial));

    // Each of these reads its part from CIOT->AdicionarOperacao by itself. They pass nothing to
    // one another, so their order matters only for the order of the keys in the body.
    GerarDocumentos();
    GerarRota();
    GerarPedagio();
    GerarFrete();
    GerarParcelas();
    GerarQuitacao();

    // As optional integers these flags are sent only when true: 1 is written, while 0 counts as
    // empty and leaves the key out. The flags sent through SN behave the other way and appear as
    // "N".
    GerarChaveValor(tcInt, {}, u"viagem.diferencafrete.credito"_s, 1, 1, 0, o.DiferencaFreteCredito ? 1 : 0);
    GerarChaveValor(tcInt, {}, u"viagem.diferencafrete.debito"_s, 1, 1, 0, o.DiferencaFreteDebito ? 1 : 0);
    GerarChaveValor(tcDe2, {}, u"viagem.diferencafrete.tarifamotorista"_s, 1, 11, 0, o.DiferencaFreteTarifaMotorista);
    GerarChaveValor(tcStr, {}, u"viagem.comprovacao.observacao"_s, 1, 4000, 0, o.ComprovacaoObservacao);
    GerarChaveValor(tcStr, {}, u"viagem.retorno.frete.indicador"_s, 1, 1, 0, SN(o.FreteRetorno));
    // The CEP is reduced to its digits, "12345-678" to "12345678", so that it fits the limit of
    // eight. An empty one leaves the key out.
    GerarChaveValor(tcStr, {}, u"viagem.retorno.cep"_s, 1, 8, 0, SomenteNumeros(o.CepRetorno));
    GerarChaveValor(tcInt, {}, u"viagem.retorno.distancia.km"_s, 1, 10, 0, o.DistanciaRetorno);
    const TPessoa &emissor = *o.CiotEmissor;
    // The whole issuer group depends on the document. Without this test the type would still be
    // written, since it is never empty, and would stand alone.
    if (TemDocumento(emissor)) {
        GerarChaveValor(tcStr, {}, u"viagem.ciot.emissor.cliente.documento.tipo"_s, 1, 1, 0,
                        EhCpf(emissor.CpfOuCnpj) ? u"2"_s : u"1"_s);
        // Letters and digits, like every other document of the request.
        GerarChaveValor(tcStr, {}, u"viagem.ciot.emissor.cliente.documento.numero"_s, 1, 14, 0,
                        ALNUM(emissor.CpfOuCnpj));
        GerarChaveValor(tcStr, {}, u"viagem.ciot.emissor.cliente.nome"_s, 1, 60, 0, emissor.NomeOuRazaoSocial);
    }
    GerarChaveValor(tcInt, {}, u"viagem.contratacao.tipo"_s, 1, 1, 0, o.ContratacaoTipo);
}

// Writes one person of the contract under "viagem.favorecidoN", where tipo is the role and N the
// next free number. Someone without a document is skipped without using up a number.
void TCIOTW_Pamcard::GerarFavorecido(int tipo, const TPessoa &p)
{
    const QString documento = ALNUM(p.CpfOuCnpj);
    if (documento.isEmpty())
        return;
    // Raised only after the document test, so the numbers have no gaps and the last one equals the
    // count sent by GerarInsertFreightContract.
    ++m_indiceFavorecido;
    const QString k = u"viagem.favorecido"_s + QString::number(m_indiceFavorecido);
    const bool cpf = documento.size() == 11;

    GerarChaveValor(tcInt, {}, k + u".tipo"_s, 1, 1, 1, tipo);
    // The number of document slots depends on the kind of person. A CPF has four: the CPF itself
    // (type 2), the RNTRC (5), the RG (3) and the PIS/PASEP number (7). A CNPJ has two: the CNPJ
    // (type 1) and the RNTRC, which then takes type 6.
    GerarChaveValor(tcInt, {}, k + u".documento.qtde"_s, 1, 1, 1, cpf ? 4 : 2);
    GerarChaveValor(tcInt, {}, k + u".documento1.tipo"_s, 1, 1, 1, cpf ? 2 : 1);
    GerarChaveValor(tcStr, {}, k + u".documento1.numero"_s, 1, 30, 1, documento);
    GerarChaveValor(tcInt, {}, k + u".documento2.tipo"_s, 1, 1, 0, cpf ? 5 : 6);
    GerarChaveValor(tcStr, {}, k + u".documento2.numero"_s, 1, 30, 0, SomenteNumeros(p.RNTRC));
    // Slots 3 and 4 belong to people only. Keep this branch in step with the count of 4 or 2 sent
    // above.
    if (cpf) {
        GerarChaveValor(tcInt, {}, k + u".documento3.tipo"_s, 1, 1, 0, 3);
        GerarChaveValor(tcStr, {}, k + u".documento3.numero"_s, 1, 30, 0, SomenteNumeros(p.Rg));
        GerarChaveValor(tcStr, {}, k + u".documento3.uf"_s, 1, 2, 0, p.RgUf);
        GerarChaveValor(tcInt, {}, k + u".documento4.tipo"_s, 1, 1, 0, 7);
        GerarChaveValor(tcStr, {}, k + u".documento4.numero"_s, 1, 30, 0, SomenteNumeros(p.PISPASEP));
    }
    GerarChaveValor(tcStr, {}, k + u".nome"_s, 1, 40, 1, p.NomeOuRazaoSocial);
    GerarChaveValor(tcDatVcto, {}, k + u".data.nascimento"_s, 1, 10, 0, Data(p.DataNascimento));

    const TEndereco &e = *p.Endereco;
    GerarChaveValor(tcStr, {}, k + u".endereco.logradouro"_s, 1, 40, 1, e.Rua);
    GerarChaveValor(tcStr, {}, k + u".endereco.numero"_s, 1, 5, 1, e.Numero);
    GerarChaveValor(tcStr, {}, k + u".endereco.bairro"_s, 1, 30, 1, e.Bairro);
    GerarChaveValor(tcStr, {}, k + u".endereco.complemento"_s, 1, 15, 1, e.Complemento);
    GerarChaveValor(tcStr, {}, k + u".endereco.cep"_s, 1, 8, 1, SomenteNumeros(e.CEP));
    GerarChaveValor(tcInt, {}, k + u".endereco.cidade.ibge"_s, 1, 7, 0, e.CodigoMunicipio);
    GerarChaveValor(tcStr, {}, k + u".endereco.pais"_s, 1, 30, 0, e.xPais);
    GerarChaveValor(tcStr, {}, k + u".endereco.uf"_s, 1, 2, 0, e.Uf);
    GerarChaveValor(tcStr, {}, k + u".endereco.cidade"_s, 1, 30, 0, e.xMunicipio);
    GerarChaveValor(tcInt, {}, k + u".endereco.propriedade.tipo.id"_s, 1, 2, 0, e.PropriedadeTipoId);
    GerarChaveValor(tcStr, {}, k + u".endereco.reside.desde"_s, 1, 7, 0, e.ResideDesde);

    const TTelefone &fixo = *p.Telefones->Fixo;
    const TTelefone &celular = *p.Telefones->Celular;
    // The landline is required and the mobile optional, so a mobile of zero vanishes while a
    // landline of zero is still written. A mobile of nine digits, at most 999999999, fits the int
    // used by the emptiness test.
    GerarChaveValor(tcInt, {}, k + u".telefone.ddd"_s, 3, 3, 1, fixo.DDD);
    GerarChaveValor(tcInt, {}, k + u".telefone.numero"_s, 8, 8, 1, fixo.Numero);
    GerarChaveValor(tcInt, {}, k + u".celular.operadora.id"_s, 1, 2, 0, celular.OperadoraId);
    GerarChaveValor(tcInt, {}, k + u".celular.ddd"_s, 3, 3, 0, celular.DDD);
    GerarChaveValor(tcInt, {}, k + u".celular.numero"_s, 9, 9, 0, celular.Numero);
    GerarChaveValor(tcStr, {}, k + u".email"_s, 1, 40, 0, p.EMail);
    GerarChaveValor(tcStr, {}, k + u".sexo"_s, 1, 1, 0, p.Sexo);
    GerarChaveValor(tcInt, {}, k + u".nacionalidade.id"_s, 1, 1, 0, p.NacionalidadeId);
    GerarChaveValor(tcInt, {}, k + u".naturalidade.ibge"_s, 1, 9, 0, p.NaturalidadeIbge);
    // Turned into text, so the value 0 is sent as "0". As an optional tcInt it would be taken for
    // empty and left out.
    GerarChaveValor(tcStr, {}, k + u".meio.pagamento"_s, 1, 1, 0, QString::number(p.MeioPagamentoId));
    GerarChaveValor(tcStr, {}, k + u".consumo.responsavel.cpf"_s, 1, 11, 0, SomenteNumeros(p.ConsumoResponsavelCpf));
    GerarChaveValor(tcStr, {}, k + u".consumo.responsavel.nome"_s, 1, 50, 0, p.ConsumoResponsavelNome);

    const TInformacoesBancarias &banco = *p.InformacoesBancarias;
    // The card hangs from the bank details, and the company's name, CNPJ and RNTRC below come from
    // the card, not from the person.
    const TCartao &cartao = *banco.Cartao;
    GerarChaveValor(tcStr, {}, k + u".conta.banco"_s, 1, 4, 0, banco.InstituicaoBancaria);
    GerarChaveValor(tcStr, {}, k + u".conta.agencia"_s, 1, 10, 0, banco.Agencia);
    GerarChaveValor(tcStr, {}, k + u".conta.agencia.digito"_s, 1, 1, 0, banco.DigitoAgencia);
    GerarChaveValor(tcStr, {}, k + u".conta.numero"_s, 1, 20, 0, banco.Conta);
    GerarChaveValor(tcInt, {}, k + u".conta.tipo"_s, 1, 2, 0, tpTipoContaToInt(banco.TipoConta));
    GerarChaveValor(tcStr, {}, k + u".cartao.numero"_s, 1, 16, 0, cartao.Numero);
    GerarChaveValor(tcStr, {}, k + u".empresa.nome"_s, 1, 50, 0, cartao.EmpresaNome);
    GerarChaveValor(tcStr, {}, k + u".empresa.cnpj"_s, 1, 14, 0, cartao.EmpresaCNPJ);
    GerarChaveValor(tcStr, {}, k + u".empresa.rntrc"_s, 1, 8, 0, SomenteNumeros(cartao.EmpresaRNTRC));

    GerarChaveValor(tcInt, {}, k + u".escolaridade"_s, 1, 2, 0, p.Escolaridade);
    GerarChaveValor(tcInt, {}, k + u".qualificacao"_s, 1, 2, 0, p.Qualificacao);
    GerarChaveValor(tcInt, {}, k + u".estado.civil"_s, 1, 2, 0, p.EstadoCivil);
    GerarChaveValor(tcStr, {}, k + u".nome.mae"_s, 1, 60, 0, p.NomeMae);
    GerarChaveValor(tcInt, {}, k + u".numDependentes"_s, 1, 2, 0, p.NumDependentes);
}

void TCIOTW_Pamcard::GerarVeiculos()
{
    const TAdicionarOperacao &o = *CIOT->AdicionarOperacao;
    GerarChaveValor(tcStr, {}, u"viagem.veiculo.categoria"_s, 1, 3, 1, o.VeiculoCategoria);
    GerarChaveValor(tcStr, {}, u"viagem.veiculo.categoria.eixo.suspenso"_s, 1, 2, 0, o.VeiculoCategoriaEixoSuspenso);
    GerarChaveValor(tcStr, {}, u"viagem.veiculo.altodesempenho.indicador"_s, 1, 1, 1, SN(o.AltoDesempenho));
    // The loop below writes one group per vehicle and skips none, so the highest number in the
    // keys equals this count.
    GerarChaveValor(tcInt, {}, u"viagem.veiculo.qtde"_s, 1, 1, 1, int(o.Veiculos->Count()));
    int n = 0;
    for (const TVeiculoCollectionItem &v : *o.Veiculos) {
        ++n;
        GerarChaveValor(tcStr, {}, Item(u"viagem.veiculo%1.placa"_s, n), 1, 7, 1, Alnum(v.Placa()));
        GerarChaveValor(tcStr, {}, Item(u"viagem.veiculo%1.rntrc"_s, n), 1, 8, 0, SomenteNumeros(v.RNTRC));
    }
}

// Sends the fiscal documents of the first trip, each with its sender, recipient and consignee.
// With no trip nothing is written, not even the count.
void TCIOTW_Pamcard::GerarDocumentos()
{
    const TAdicionarOperacao &o = *CIOT->AdicionarOperacao;
    if (o.Viagens->IsEmpty())
        return;
    const TNotaFiscalCollection &notas = *(*o.Viagens)[0].NotasFiscais;
    GerarChaveValor(tcInt, {}, u"viagem.documento.qtde"_s, 1, 10, 1, int(notas.Count()));
    int n = 0;
    for (const TNotaFiscalCollectionItem &d : notas) {
        ++n;
        // People are numbered anew within each document. Without the reset, the first person of
        // the second document would carry on from the numbers of the first.
        m_indicePessoaFiscal = 0;
        // Builds the keys of the current document: with n = 2, ".serie" gives
        // "viagem.documento2.serie". It copies n, so it has to be made again on each turn, after n
        // is raised.
        const auto k = [n](const QString &sufixo) { return u"viagem.documento"_s + QString::number(n) + sufixo; };
        GerarChaveValor(tcInt, {}, k(u".tipo"_s), 1, 2, 1, tpTipoDocumentoPamcardToStr(d.TipoDocumentoPamcard));
        GerarChaveValor(tcStr, {}, k(u".numero"_s), 1, 30, 1, d.Numero);
        GerarChaveValor(tcStr, {}, k(u".serie"_s), 1, 5, 0, d.Serie);
        GerarChaveValor(tcDe2, {}, k(u".quantidade"_s), 1, 9, 0, d.QuantidadeDaMercadoriaNoEmbarque);
        GerarChaveValor(tcStr, {}, k(u".especie"_s), 1, 15, 0, d.Especie);
        GerarChaveValor(tcDe3, {}, k(u".cubagem"_s), 1, 7, 0, d.Cubagem);
        GerarChaveValor(tcInt, {}, k(u".natureza"_s), 4, 4, 0, d.CodigoNCMNaturezaCarga);
        GerarChaveValor(tcDe2, {}, k(u".peso"_s), 1, 7, 0, d.Peso);
        GerarChaveValor(tcDe2, {}, k(u".mercadoria.valor"_s), 1, 19, 0, d.ValorTotal);
        GerarChaveValor(tcStr, {}, k(u".chaveacesso"_s), 1, 46, 0, d.ChaveAcesso);
        // Counted with the same test GerarPessoaFiscal uses to skip someone, so the number
        // announced matches the groups that follow.
        const int pessoas =
            int(TemDocumento(*d.Remetente)) + int(TemDocumento(*d.Destinatario)) + int(TemDocumento(*d.Consignatario));
        GerarChaveValor(tcInt, {}, k(u".pessoafiscal.qtde"_s), 1, 2, 1, pessoas);
        GerarPessoaFiscal(n, 1, *d.Remetente);
        GerarPessoaFiscal(n, 2, *d.Destinatario);
        GerarPessoaFiscal(n, 3, *d.Consignatario);
    }
}

// Writes one person of a fiscal document; documento is the number of the document and tipo the
// role: 1 sender, 2 recipient, 3 consignee. The document number is needed even for someone with a
// Pamcard code, because a person without one is skipped before the code is looked at.
void TCIOTW_Pamcard::GerarPessoaFiscal(int documento, int tipo, const TPessoa &p)
{
    const QString numero = ALNUM(p.CpfOuCnpj);
    if (numero.isEmpty())
        return;
    ++m_indicePessoaFiscal;
    // The first arg() fills %1 and the next fills the lowest marker left, %2. For the second
    // person of document 3 the result is "viagem.documento3.pessoafiscal2".
    const QString k = u"viagem.documento%1.pessoafiscal%2"_s.arg(documento).arg(m_indicePessoaFiscal);
    GerarChaveValor(tcInt, {}, k + u".tipo"_s, 1, 1, 1, tipo);
    // A code of zero means that there is none: the key is left out, and the full details below are
    // sent instead.
    GerarChaveValor(tcInt, {}, k + u".codigo"_s, 1, 10, 0, p.CodigoNaIntegradora);
    // A person Pamcard already knows goes by its code alone.
    if (p.CodigoNaIntegradora != 0)
        return;
    const TEndereco &e = *p.Endereco;
    GerarChaveValor(tcInt, {}, k + u".documento.tipo"_s, 1, 1, 1, numero.size() == 11 ? 2 : 1);
    GerarChaveValor(tcStr, {}, k + u".documento.numero"_s, 1, 20, 1, numero);
    GerarChaveValor(tcStr, {}, k + u".nome"_s, 1, 40, 1, p.NomeOuRazaoSocial);
    GerarChaveValor(tcStr, {}, k + u".endereco.logradouro"_s, 1, 40, 1, e.Rua);
    GerarChaveValor(tcStr, {}, k + u".endereco.numero"_s, 1, 5, 1, e.Numero);
    GerarChaveValor(tcStr, {}, k + u".endereco.complemento"_s, 1, 15, 0, e.Complemento);
    GerarChaveValor(tcStr, {}, k + u".endereco.bairro"_s, 1, 30, 1, e.Bairro);
    GerarChaveValor(tcInt, {}, k + u".endereco.cidade.ibge"_s, 1, 7, 0, e.CodigoMunicipio);
    GerarChaveValor(tcStr, {}, k + u".endereco.cep"_s, 1, 8, 0, SomenteNumeros(e.CEP));
}

// Route of a freight contract. Unlike GerarBlocoRota, it sends the route's id and name itself and
// describes origin and destination without the names of country, state and city; only the points
// in between carry those names.
void TCIOTW_Pamcard::GerarRota()
{
    const TRota &r = *CIOT->AdicionarOperacao->Rota;
    GerarChaveValor(tcInt, {}, u"viagem.rota.id"_s, 1, 10, 0, r.Id);
    GerarChaveValor(tcStr, {}, u"viagem.rota.nome"_s, 1, 50, 0, r.Nome);
    GerarChaveValor(tcInt, {}, u"viagem.origem.cidade.ibge"_s, 1, 7, 0, r.OrigemCidadeIbge);
    GerarChaveValor(tcStr, {}, u"viagem.origem.cidade.latitude"_s, 1, 10, 0, r.OrigemCidadeLatitude);
    GerarChaveValor(tcStr, {}, u"viagem.origem.cidade.longitude"_s, 1, 10, 0, r.OrigemCidadeLongitude);
    GerarChaveValor(tcStr, {}, u"viagem.origem.cidade.cep"_s, 1, 8, 0, SomenteNumeros(r.OrigemCidadeCep));
    GerarChaveValor(tcStr, {}, u"viagem.origem.eixo.indicador"_s, 1, 1, 1, SN(r.OrigemEixoSuspenso));
    GerarChaveValor(tcInt, {}, u"viagem.destino.cidade.ibge"_s, 1, 7, 0, r.DestinoCidadeIbge);
    GerarChaveValor(tcStr, {}, u"viagem.destino.cidade.latitude"_s, 1, 10, 0, r.DestinoCidadeLatitude);
    GerarChaveValor(tcStr, {}, u"viagem.destino.cidade.longitude"_s, 1, 10, 0, r.DestinoCidadeLongitude);
    GerarChaveValor(tcStr, {}, u"viagem.destino.cidade.cep"_s, 1, 8, 0, SomenteNumeros(r.DestinoCidadeCep));
    GerarChaveValor(tcStr, {}, u"viagem.destino.eixo.indicador"_s, 1, 1, 1, SN(r.DestinoEixoSuspenso));
    // With no points the count is zero and counts as empty, so neither the count nor any point key
    // appears.
    GerarChaveValor(tcInt, {}, u"viagem.ponto.qtde"_s, 1, 10, 0, int(r.Pontos->Count()));
    int n = 0;
    for (const TRotaPontoCollectionItem &p : *r.Pontos) {
        ++n;
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.pais.nome"_s, n), 1, 50, 0, p.PaisNome);
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.estado.nome"_s, n), 1, 50, 0, p.EstadoNome);
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.cidade.nome"_s, n), 1, 50, 0, p.CidadeNome);
        GerarChaveValor(tcInt, {}, Item(u"viagem.ponto%1.cidade.ibge"_s, n), 1, 7, 0, p.CidadeIbge);
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.cidade.cep"_s, n), 1, 8, 0, SomenteNumeros(p.CidadeCep));
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.cidade.latitude"_s, n), 1, 10, 0, p.CidadeLatitude);
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.cidade.longitude"_s, n), 1, 10, 0, p.CidadeLongitude);
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.eixo.indicador"_s, n), 1, 1, 1, SN(p.EixoSuspenso));
    }
    GerarChaveValor(tcStr, {}, u"viagem.obter.postos"_s, 1, 1, 0, SN(r.ObterPostos));
    GerarChaveValor(tcStr, {}, u"viagem.obter.uf"_s, 1, 1, 0, SN(r.ObterUf));
}

// Toll data of the contract. Ids and amounts left at zero are dropped, but the three flags and the
// constant routing type are always written, so this part is never empty.
void TCIOTW_Pamcard::GerarPedagio()
{
    const TPedagio &p = *CIOT->AdicionarOperacao->Pedagio;
    GerarChaveValor(tcStr, {}, u"viagem.pedagio.cartao.numero"_s, 1, 16, 0, p.CartaoNumero);
    GerarChaveValor(tcStr, {}, u"viagem.pedagio.idavolta"_s, 1, 1, 0, SN(p.IdaVolta));
    GerarChaveValor(tcStr, {}, u"viagem.pedagio.obter.praca"_s, 1, 1, 0, SN(p.ObterPraca));
    GerarChaveValor(tcStr, {}, u"viagem.pedagio.roteirizar"_s, 1, 1, 0, SN(p.Roteirizar));
    GerarChaveValor(tcInt, {}, u"viagem.pedagio.solucao.id"_s, 1, 1, 0, p.SolucaoId);
    GerarChaveValor(tcInt, {}, u"viagem.pedagio.status.id"_s, 1, 2, 0, p.StatusId);
    GerarChaveValor(tcDe2, {}, u"viagem.pedagio.valor"_s, 1, 10, 0, p.Valor);
    GerarChaveValor(tcInt, {}, u"viagem.pedagio.tag.emissor.id"_s, 1, 4, 0, p.TagEmissorId);
    // A fixed value, not read from the request. Being nonzero it is written although the key is
    // optional; GerarRouter sends the same.
    GerarChaveValor(tcInt, {}, u"viagem.pedagio.roteirizar.tipo"_s, 1, 1, 0, 1);
    GerarChaveValor(tcInt, {}, u"viagem.pedagio.caminho"_s, 1, 1, 0, p.Caminho);
    GerarChaveValor(tcInt, {}, u"viagem.pedagio.praca.qtde"_s, 1, 2, 0, int(p.Pracas->Count()));
    int n = 0;
    for (const TPedagioPracaCollectionItem &praca : *p.Pracas) {
        // Raised for each plaza, so the number in the key is the position in the list.
        ++n;
        GerarChaveValor(tcInt, {}, Item(u"viagem.pedagio.praca%1.id"_s, n), 1, 5, 0, praca.Id);
        GerarChaveValor(tcDe2, {}, Item(u"viagem.pedagio.praca%1.valor"_s, n), 1, 10, 0, praca.Valor);
    }
}

// The freight keys are all required, so a gross value or an item count of zero is still sent.
// GerarCloseFreightContract writes the same keys without the tariff quantity and with its own
// length limits; a change to the items may have to be made in both.
void TCIOTW_Pamcard::GerarFrete()
{
    const TFrete &f = *CIOT->AdicionarOperacao->Frete;
    GerarChaveValor(tcDe2, {}, u"viagem.frete.valor.bruto"_s, 1, 10, 1, f.ValorBruto);
    GerarChaveValor(tcInt, {}, u"viagem.frete.item.qtde"_s, 1, 2, 1, int(f.Itens->Count()));
    int n = 0;
    for (const TFreteItemCollectionItem &i : *f.Itens) {
        ++n;
        GerarChaveValor(tcInt, {}, Item(u"viagem.frete.item%1.tipo"_s, n), 1, 3, 1, i.Tipo);
        GerarChaveValor(tcInt, {}, Item(u"viagem.frete.item%1.tarifa.quantidade"_s, n), 1, 2, 1, i.TarifaQuantidade);
        GerarChaveValor(tcDe2, {}, Item(u"viagem.frete.item%1.valor"_s, n), 1, 19, 1, i.Valor);
    }
}

void TCIOTW_Pamcard::GerarParcelas()
{
    const TParcelaCollection &parcelas = *CIOT->AdicionarOperacao->Parcelas;
    // The count is optional and disappears when there are no instalments, while each instalment
    // that exists is written with all seven of its keys, zeros included.
    GerarChaveValor(tcInt, {}, u"viagem.parcela.qtde"_s, 1, 10, 0, int(parcelas.Count()));
    int n = 0;
    for (const TParcelaCollectionItem &p : parcelas) {
        ++n;
        GerarChaveValor(tcDatVcto, {}, Item(u"viagem.parcela%1.data"_s, n), 1, 10, 1, Data(p.Data));
        GerarChaveValor(tcInt, {}, Item(u"viagem.parcela%1.efetivacao.tipo"_s, n), 1, 2, 1, p.EfetivacaoTipo);
        GerarChaveValor(tcInt, {}, Item(u"viagem.parcela%1.favorecido.tipo.id"_s, n), 1, 2, 1, p.FavorecidoTipoId);
        GerarChaveValor(tcStr, {}, Item(u"viagem.parcela%1.numero.cliente"_s, n), 1, 18, 1, p.NumeroCliente);
        GerarChaveValor(tcInt, {}, Item(u"viagem.parcela%1.status.id"_s, n), 1, 2, 1, p.StatusId);
        GerarChaveValor(tcStr, {}, Item(u"viagem.parcela%1.subtipo"_s, n), 1, 2, 1, QString::number(p.Subtipo));
        GerarChaveValor(tcDe2, {}, Item(u"viagem.parcela%1.valor"_s, n), 1, 11, 1, p.Valor);
    }
}

// Settlement terms. Nearly all of it is optional, so an object left at its defaults adds no keys;
// only the discount ranges, when there are some, are written with required values.
void TCIOTW_Pamcard::GerarQuitacao()
{
    const TQuitacao &q = *CIOT->AdicionarOperacao->Quitacao;
    // A false flag becomes an empty text and the key is left out, where SN would have sent "N".
    // The remark flag below works the same way.
    GerarChaveValor(tcStr, {}, u"viagem.quitacao.indicador"_s, 1, 1, 0, q.Indicador ? u"S"_s : QString());
    GerarChaveValor(tcInt, {}, u"viagem.quitacao.origem.pagamento"_s, 1, 2, 0, q.OrigemPagamento);
    GerarChaveValor(tcInt, {}, u"viagem.quitacao.prazo"_s, 1, 2, 0, q.Prazo);
    GerarChaveValor(tcStr, {}, u"viagem.quitacao.entrega.ressalva"_s, 1, 1, 0, q.EntregaRessalva ? u"S"_s : QString());
    GerarChaveValor(tcInt, {}, u"viagem.quitacao.desconto.tipo"_s, 1, 1, 0, q.DescontoTipo);
    GerarChaveValor(tcDe2, {}, u"viagem.quitacao.desconto.tolerancia"_s, 1, 3, 0, q.DescontoTolerancia);
    GerarChaveValor(tcInt, {}, u"viagem.quitacao.desconto.faixa.qtde"_s, 1, 9, 0, int(q.DescontoFaixas->Count()));
    int n = 0;
    // Two ranges give a count of 2, then "faixa1.ate", "faixa1.percentual", "faixa2.ate" and
    // "faixa2.percentual", in the order of the list.
    for (const TDescontoFaixaCollectionItem &f : *q.DescontoFaixas) {
        ++n;
        GerarChaveValor(tcDe3, {}, Item(u"viagem.quitacao.desconto.faixa%1.ate"_s, n), 1, 9, 1, f.Ate);
        GerarChaveValor(tcDe2, {}, Item(u"viagem.quitacao.desconto.faixa%1.percentual"_s, n), 1, 3, 1, f.Percentual);
    }
}

// ---- route, routing, card and toll -------------------------------------------------------------

void TCIOTW_Pamcard::GerarBlocoRota(const TRota &r)
{
    // Shared by GerarInsertRoute and GerarRouter. The route comes as a parameter because each
    // operation keeps its own, and its id and name are left to the callers, which send different
    // ids. The suspended axle flag is required at the origin, the destination and every point; the
    // place itself may be given by name, IBGE code, CEP or coordinates, and whatever is empty is
    // left out.
    GerarChaveValor(tcStr, {}, u"viagem.origem.pais.nome"_s, 1, 50, 0, r.OrigemPaisNome);
    GerarChaveValor(tcStr, {}, u"viagem.origem.estado.nome"_s, 1, 50, 0, r.OrigemEstadoNome);
    GerarChaveValor(tcInt, {}, u"viagem.origem.cidade.ibge"_s, 1, 7, 0, r.OrigemCidadeIbge);
    GerarChaveValor(tcStr, {}, u"viagem.origem.cidade.nome"_s, 1, 50, 0, r.OrigemCidadeNome);
    GerarChaveValor(tcStr, {}, u"viagem.origem.cidade.latitude"_s, 1, 10, 0, r.OrigemCidadeLatitude);
    GerarChaveValor(tcStr, {}, u"viagem.origem.cidade.longitude"_s, 1, 10, 0, r.OrigemCidadeLongitude);
    GerarChaveValor(tcStr, {}, u"viagem.origem.cidade.cep"_s, 1, 8, 0, SomenteNumeros(r.OrigemCidadeCep));
    GerarChaveValor(tcStr, {}, u"viagem.origem.eixo.indicador"_s, 1, 1, 1, SN(r.OrigemEixoSuspenso));
    GerarChaveValor(tcStr, {}, u"viagem.destino.pais.nome"_s, 1, 50, 0, r.DestinoPaisNome);
    GerarChaveValor(tcStr, {}, u"viagem.destino.estado.nome"_s, 1, 50, 0, r.DestinoEstadoNome);
    GerarChaveValor(tcInt, {}, u"viagem.destino.cidade.ibge"_s, 1, 7, 0, r.DestinoCidadeIbge);
    GerarChaveValor(tcStr, {}, u"viagem.destino.cidade.nome"_s, 1, 50, 0, r.DestinoCidadeNome);
    GerarChaveValor(tcStr, {}, u"viagem.destino.cidade.latitude"_s, 1, 10, 0, r.DestinoCidadeLatitude);
    GerarChaveValor(tcStr, {}, u"viagem.destino.cidade.longitude"_s, 1, 10, 0, r.DestinoCidadeLongitude);
    GerarChaveValor(tcStr, {}, u"viagem.destino.cidade.cep"_s, 1, 8, 0, SomenteNumeros(r.DestinoCidadeCep));
    GerarChaveValor(tcStr, {}, u"viagem.destino.eixo.indicador"_s, 1, 1, 1, SN(r.DestinoEixoSuspenso));
    GerarChaveValor(tcInt, {}, u"viagem.ponto.qtde"_s, 1, 10, 0, int(r.Pontos->Count()));
    int n = 0;
    for (const TRotaPontoCollectionItem &p : *r.Pontos) {
        ++n;
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.pais.nome"_s, n), 1, 50, 0, p.PaisNome);
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.estado.nome"_s, n), 1, 50, 0, p.EstadoNome);
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.cidade.nome"_s, n), 1, 50, 0, p.CidadeNome);
        GerarChaveValor(tcInt, {}, Item(u"viagem.ponto%1.cidade.ibge"_s, n), 1, 50, 0, p.CidadeIbge);
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.cidade.cep"_s, n), 1, 8, 0, SomenteNumeros(p.CidadeCep));
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.cidade.latitude"_s, n), 1, 10, 0, p.CidadeLatitude);
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.cidade.longitude"_s, n), 1, 10, 0, p.CidadeLongitude);
        GerarChaveValor(tcStr, {}, Item(u"viagem.ponto%1.eixo.indicador"_s, n), 1, 1, 1, SN(p.EixoSuspenso));
    }
}

void TCIOTW_Pamcard::GerarInsertRoute()
{
    const TIncluirRota &o = *CIOT->IncluirRota;
    GerarIdentificacao(o);
    // Registering a route sends the client's own id for it. GerarRouter and GerarRota send
    // Rota->Id under "viagem.rota.id" instead.
    GerarChaveValor(tcInt, {}, u"viagem.rota.id.cliente"_s, 1, 10, 0, o.Rota->IdCliente);
    GerarChaveValor(tcStr, {}, u"viagem.rota.nome"_s, 1, 50, 0, o.Rota->Nome);
    GerarBlocoRota(*o.Rota);
    // The round trip flag is read from the toll object although its key belongs to the route.
    GerarChaveValor(tcStr, {}, u"viagem.rota.idavolta"_s, 1, 1, 0, SN(o.Pedagio->IdaVolta));
    // Required here and in GerarRouter, so a path of 0 is sent; GerarPedagio treats the same key
    // as optional and drops it.
    GerarChaveValor(tcInt, {}, u"viagem.pedagio.caminho"_s, 1, 1, 1, o.Pedagio->Caminho);
}

// Asks for a routing without creating a contract: vehicle category, route and what the answer
// should bring. It reads the toll options from its own request object, not from the one used by
// GerarPedagio.
void TCIOTW_Pamcard::GerarRouter()
{
    const TRoterizar &o = *CIOT->Roterizar;
    const TPedagio &p = *o.Pedagio;
    GerarIdentificacao(o);
    GerarChaveValor(tcStr, {}, u"viagem.veiculo.categoria"_s, 1, 3, 0, o.VeiculoCategoria);
    GerarChaveValor(tcStr, {}, u"viagem.veiculo.categoria.eixo.suspenso"_s, 1, 3, 1, o.VeiculoCategoriaEixoSuspenso);
    GerarChaveValor(tcInt, {}, u"viagem.rota.id"_s, 1, 10, 0, o.Rota->Id);
    GerarChaveValor(tcStr, {}, u"viagem.rota.nome"_s, 1, 50, 0, o.Rota->Nome);
    GerarBlocoRota(*o.Rota);
    GerarChaveValor(tcStr, {}, u"viagem.pedagio.obter.praca"_s, 1, 1, 0, SN(p.ObterPraca));
    GerarChaveValor(tcStr, {}, u"viagem.pedagio.obter.rota"_s, 1, 1, 0, SN(p.ObterRota));
    GerarChaveValor(tcStr, {}, u"viagem.pedagio.idavolta"_s, 1, 1, 0, SN(p.IdaVolta));
    GerarChaveValor(tcInt, {}, u"viagem.pedagio.roteirizar.tipo"_s, 1, 1, 0, 1);
    GerarChaveValor(tcInt, {}, u"viagem.pedagio.solucao.id"_s, 1, 1, 0, p.SolucaoId);
    GerarChaveValor(tcInt, {}, u"viagem.pedagio.caminho"_s, 1, 1, 1, p.Caminho);
    GerarChaveValor(tcStr, {}, u"viagem.obter.uf"_s, 1, 1, 1, SN(o.Rota->ObterUf));
    GerarChaveValor(tcStr, {}, u"viagem.obter.posto"_s, 1, 1, 1, SN(o.Rota->ObterPostos));
}

// Registers a card and its holder. There is a single holder, so the keys have a fixed prefix with
// no number, and no counter is involved.
void TCIOTW_Pamcard::GerarInsertCardFreight()
{
    const TIncluirCartaoPortador &o = *CIOT->IncluirCartaoPortador;
    const TPessoa &p = *o.Portador;
    const TCartao &cartao = *p.InformacoesBancarias->Cartao;
    const TEndereco &e = *p.Endereco;
    const TTelefone &fixo = *p.Telefones->Fixo;
    const TTelefone &celular = *p.Telefones->Celular;
    const QString k = u"viagem.cartao.portador"_s;
    GerarIdentificacao(o);
    // Keys of the card and of the company sit directly under "viagem.cartao"; only the holder's
    // own data takes the prefix k.
    GerarChaveValor(tcStr, {}, u"viagem.cartao.numero"_s, 1, 16, 1, cartao.Numero);
    GerarChaveValor(tcStr, {}, u"viagem.cartao.numero.controle"_s, 1, 10, 0, cartao.NumeroControle);
    GerarChaveValor(tcInt, {}, k + u".documento.tipo"_s, 1, 2, 1, EhCpf(p.CpfOuCnpj) ? 2 : 1);
    GerarChaveValor(tcStr, {}, k + u".documento.numero"_s, 1, 20, 1, ALNUM(p.CpfOuCnpj));
    GerarChaveValor(tcStr, {}, k + u".rg"_s, 1, 17, 1, SomenteNumeros(p.Rg));
    GerarChaveValor(tcStr, {}, k + u".uf.rg"_s, 1, 2, 1, p.RgUf);
    GerarChaveValor(tcInt, {}, k + u".rg.emissor.id"_s, 1, 2, 0, p.RgEmissorId);
    // The dates here are optional, so one that was not filled in is left out rather than sent as
    // zero.
    GerarChaveValor(tcDatVcto, {}, k + u".rg.emissao.data"_s, 1, 10, 0, Data(p.RgDataEmissao));
    GerarChaveValor(tcStr, {}, k + u".rntrc"_s, 1, 14, 0, SomenteNumeros(p.RNTRC));
    GerarChaveValor(tcStr, {}, k + u".nome"_s, 1, 40, 1, p.NomeOuRazaoSocial);
    GerarChaveValor(tcDatVcto, {}, k + u".data.nascimento"_s, 1, 10, 0, Data(p.DataNascimento));
    GerarChaveValor(tcInt, {}, k + u".nacionalidade.id"_s, 1, 1, 0, p.NacionalidadeId);
    GerarChaveValor(tcInt, {}, k + u".naturalidade.ibge"_s, 1, 9, 0, p.NaturalidadeIbge);
    GerarChaveValor(tcStr, {}, k + u".sexo"_s, 1, 1, 0, p.Sexo);
    GerarChaveValor(tcStr, {}, k + u".endereco.logradouro"_s, 1, 40, 1, e.Rua);
    GerarChaveValor(tcStr, {}, k + u".endereco.numero"_s, 1, 5, 1, e.Numero);
    GerarChaveValor(tcStr, {}, k + u".endereco.complemento"_s, 1, 15, 0, e.Complemento);
    GerarChaveValor(tcStr, {}, k + u".endereco.bairro"_s, 1, 30, 1, e.Bairro);
    GerarChaveValor(tcStr, {}, k + u".endereco.cidade"_s, 1, 30, 1, e.xMunicipio);
    GerarChaveValor(tcStr, {}, k + u".endereco.uf"_s, 1, 2, 1, e.Uf);
    GerarChaveValor(tcStr, {}, k + u".endereco.pais"_s, 1, 30, 1, e.xPais);
    GerarChaveValor(tcStr, {}, k + u".endereco.cep"_s, 1, 8, 1, SomenteNumeros(e.CEP));
    GerarChaveValor(tcInt, {}, k + u".endereco.propriedade.tipo.id"_s, 1, 2, 0, e.PropriedadeTipoId);
    GerarChaveValor(tcStr, {}, k + u".endereco.reside.desde"_s, 1, 7, 0, e.ResideDesde);
    GerarChaveValor(tcInt, {}, k + u".telefone.ddd"_s, 3, 3, 1, fixo.DDD);
    GerarChaveValor(tcInt, {}, k + u".telefone.numero"_s, 8, 8, 1, fixo.Numero);
    GerarChaveValor(tcInt, {}, k + u".celular.operadora.id"_s, 1, 2, 0, celular.OperadoraId);
    GerarChaveValor(tcInt, {}, k + u".celular.ddd"_s, 3, 3, 0, celular.DDD);
    GerarChaveValor(tcInt, {}, k + u".celular.numero"_s, 9, 9, 0, celular.Numero);
    GerarChaveValor(tcStr, {}, k + u".email"_s, 1, 40, 0, p.EMail);
    GerarChaveValor(tcStr, {}, u"viagem.cartao.empresa.nome"_s, 1, 50, 0, cartao.EmpresaNome);
    // Documents travel as text: as integers a 14-digit CNPJ would not fit and be left out.
    GerarChaveValor(tcStr, {}, u"viagem.cartao.empresa.cnpj"_s, 1, 14, 0, ALNUM(cartao.EmpresaCNPJ));
    GerarChaveValor(tcStr, {}, u"viagem.cartao.empresa.rntrc"_s, 1, 8, 0, SomenteNumeros(cartao.EmpresaRNTRC));
}

void TCIOTW_Pamcard::GerarPayToll()
{
    const TPagamentoPedagio &o = *CIOT->PagamentoPedagio;
    GerarIdentificacao(o);
    // The toll payment carries nothing beyond the contracting party and the contract's
    // identifiers; no amount is sent.
    GerarIdentificadores(o.IdOperacaoIntegradora, o.IdOperacaoCliente, o.CodigoIdentificacaoOperacao);
}

// ---- payment, query, cancellation and closing --------------------------------------------------

// The contract's three names, each text and optional; the closing puts the client's first.
void TCIOTW_Pamcard::GerarIdentificadores(const QString &idIntegradora, const QString &idCliente, const QString &ciot,
                                          bool clientePrimeiro)
{
    // The two tests exclude each other, so the client's identifier is written at most once and
    // only its place changes. By default the order is the integrator's id, the client's id and the
    // CIOT number; with clientePrimeiro the client's id moves to the front.
    if (clientePrimeiro)
        GerarChaveValor(tcStr, {}, u"viagem.id.cliente"_s, 1, 18, 0, idCliente);
    GerarChaveValor(tcStr, {}, u"viagem.id"_s, 1, 10, 0, idIntegradora);
    if (!clientePrimeiro)
        GerarChaveValor(tcStr, {}, u"viagem.id.cliente"_s, 1, 18, 0, idCliente);
    GerarChaveValor(tcStr, {}, u"viagem.antt.ciot.numero"_s, 1, 12, 0, ciot);
}

void TCIOTW_Pamcard::GerarFindFreightContract()
{
    const TObterCodigoOperacaoTransporte &o = *CIOT->ObterCodigoOperacaoTransporte;
    GerarIdentificacao(o);
    GerarIdentificadores(o.IdOperacaoIntegradora, o.IdOperacaoCliente, o.CodigoIdentificacaoOperacao);
    // The flags say which parts of the contract the answer should include. To ask for another
    // part, add a row; the keys are sent in the order of the table.
    const std::pair<const char16_t *, bool> flags[] = {
        {u"viagem.pedagio.obter.praca", o.PedagioObterPraca},
        {u"viagem.pedagio.obter.rota", o.PedagioObterRota},
        {u"viagem.obter.favorecido", o.ObterFavorecido},
        {u"viagem.obter.documento", o.ObterDocumento},
        {u"viagem.obter.valores", o.ObterValores},
        {u"viagem.obter.veiculo", o.ObterVeiculo},
        {u"viagem.obter.quitacao", o.ObterQuitacao},
        {u"viagem.obter.uf", o.ObterUf},
        {u"viagem.obter.postos", o.ObterPostos},
    };
    // The flags are required, so each goes out as "S" or "N". The keys are plain UTF-16 literals
    // ending in zero, which is how fromUtf16 finds their length.
    for (const auto &[chave, valor] : flags)
        GerarChaveValor(tcStr, {}, QString::fromUtf16(chave), 1, 1, 1, SN(valor));
}

void TCIOTW_Pamcard::GerarCancelTrip()
{
    const TCancelarOperacao &o = *CIOT->CancelarOperacao;
    GerarIdentificacao(o);
    GerarIdentificadores(o.IdOperacaoIntegradora, o.IdOperacaoCliente, o.CodigoIdentificacaoOperacao);
    // The reason is required, unlike the identifiers before it, and may have up to 500 characters.
    GerarChaveValor(tcStr, {}, u"viagem.antt.cancelamento.motivo"_s, 1, 500, 1, o.Motivo);
}

void TCIOTW_Pamcard::GerarCloseFreightContract()
{
    const TEncerrarOperacao &o = *CIOT->EncerrarOperacao;
    const TFrete &f = *o.Frete;
    GerarIdentificacao(o);
    // The last argument puts the client's identifier ahead of the integrator's; of the callers,
    // only the closing asks for this.
    GerarIdentificadores(o.IdOperacaoIntegradora, o.IdOperacaoCliente, o.CodigoIdentificacaoOperacao, true);
    // The closing states the freight again from its own request object, not from the one that
    // created the contract, so the final values have to be set there.
    GerarChaveValor(tcDe2, {}, u"viagem.frete.valor.bruto"_s, 1, 11, 1, f.ValorBruto);
    GerarChaveValor(tcInt, {}, u"viagem.frete.item.qtde"_s, 1, 2, 1, int(f.Itens->Count()));
    int n = 0;
    for (const TFreteItemCollectionItem &i : *f.Itens) {
        ++n;
        GerarChaveValor(tcInt, {}, Item(u"viagem.frete.item%1.tipo"_s, n), 1, 3, 1, i.Tipo);
        GerarChaveValor(tcDe2, {}, Item(u"viagem.frete.item%1.valor"_s, n), 1, 17, 1, i.Valor);
    }
    GerarChaveValor(tcDe2, {}, u"viagem.carga.peso"_s, 1, 5, 1, o.PesoCarga);
}

// Releases instalments that are already part of a contract. They are named only by their
// identifiers; no date or amount is sent with them.
void TCIOTW_Pamcard::GerarPayParcel()
{
    const TAdicionarPagamento &o = *CIOT->AdicionarPagamento;
    GerarIdentificacao(o);
    GerarIdentificadores(o.IdOperacaoIntegradora, o.IdOperacaoCliente, o.CodigoIdentificacaoOperacao);
    GerarChaveValor(tcInt, {}, u"viagem.parcela.qtde"_s, 1, 10, 0, int(o.Pagamentos->Count()));
    int n = 0;
    for (const TPagamentoCollectionItem &p : *o.Pagamentos) {
        ++n;
        // The first key takes the integrator's number for the instalment and the second the
        // client's. Either is left out when empty, and n still follows the position in the list.
        GerarChaveValor(tcStr, {}, Item(u"viagem.parcela%1.numero"_s, n), 1, 2, 0, p.IdIntegradora);
        GerarChaveValor(tcStr, {}, Item(u"viagem.parcela%1.numero.cliente"_s, n), 1, 18, 0, p.IdPagamentoCliente);
    }
}
