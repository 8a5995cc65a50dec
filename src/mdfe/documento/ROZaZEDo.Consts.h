/*
 * Gives the MDF-e writer one set of Portuguese field texts, so that the wording of an alert is
 * changed in one place. There is no logic here: the strings are built at start-up and stay
 * constant. Being inline, each constant is one object shared by the sources that include the
 * header, where a plain const would give each source its own copy. QStringLiteral lays the
 * characters out at compile time as UTF-16, so the compiler must read this source as UTF-8 or the
 * accents in the alerts break.
 */
#pragma once

#include <QString>

// Descriptions of the MDF-e fields, passed by the XML writer with each field and shown in
// its alerts. Named after the field's tag; one text serves every tag that shares it.

// Identificação e emitente
inline const QString DSC_CUF = QStringLiteral("Código IBGE da UF");
inline const QString DSC_TPAMB = QStringLiteral("Identificação do Ambiente");
inline const QString DSC_MOD = QStringLiteral("Modelo do Documento Fiscal");
// The series of the fiscal document; a wagon's serial number has its own text in DSC_SERIEVAG.
inline const QString DSC_SERIE = QStringLiteral("Série do Documento Fiscal");
inline const QString DSC_NDF = QStringLiteral("Numero do Documento Fiscal");
inline const QString DSC_CDF = QStringLiteral("Código do Documento Fiscal");
inline const QString DSC_CDV = QStringLiteral("Digito Verificador");
inline const QString DSC_DEMI = QStringLiteral("Data de emissão");
// One letter away from DSC_TPEMIT: this one describes the type of emission, the other the type of
// issuer. Both are QStrings, so the compiler does not notice a swap and the alert would name the
// wrong field.
inline const QString DSC_TPEMIS = QStringLiteral("Tipo de Emissão");
inline const QString DSC_PROCEMI = QStringLiteral("Processo de emissão do DF-e");
inline const QString DSC_VERPROC = QStringLiteral("Versão do processo de emissão");
// Worded for a state in general; a state crossed on the route is described by DSC_UFPER.
inline const QString DSC_UF = QStringLiteral("Sigla da UF");
inline const QString DSC_IE = QStringLiteral("Inscrição Estadual");
inline const QString DSC_XNOME = QStringLiteral("Razão social ou Nome");
inline const QString DSC_XFANT = QStringLiteral("Nome fantasia");
inline const QString DSC_XLGR = QStringLiteral("Logradouro");
inline const QString DSC_NRO = QStringLiteral("Número do Logradouro");
inline const QString DSC_XCPL = QStringLiteral("Complemento");
inline const QString DSC_XBAIRRO = QStringLiteral("Bairro");
// Speaks of a municipality without saying its role; DSC_CMUNCARREGA is the text that names the
// loading municipality.
inline const QString DSC_CMUN = QStringLiteral("Código IBGE do município");
inline const QString DSC_XMUN = QStringLiteral("Nome do município");
inline const QString DSC_CEP = QStringLiteral("CEP");
inline const QString DSC_FONE = QStringLiteral("Telefone");
inline const QString DSC_EMAIL = QStringLiteral("Endereço de E-mail");
// Neutral text for a CNPJ. Where an alert has to tell whose number it is, as with the toll
// voucher, DSC_CNPJFORN and DSC_CNPJPG name the party.
inline const QString DSC_CNPJ = QStringLiteral("CNPJ(MF)");
// Key of an electronic fiscal document of unspecified kind; DSC_CHCTE and DSC_CHNFE name the kind.
inline const QString DSC_CHDFE = QStringLiteral("Chave do DFe");
inline const QString DSC_VDOC = QStringLiteral("Valor do documento");

// Identificação do MDF-e
inline const QString DSC_TPEMIT = QStringLiteral("Tipo do Emitente");
inline const QString DSC_TPTRANSP = QStringLiteral("Tipo de Transportador");
inline const QString DSC_MODAL = QStringLiteral("Tipo de Modal");
// The text says planned date and time, so it does not describe an actual departure.
inline const QString DSC_DHINIVIAGEM = QStringLiteral("Data e Hora previstas de Inicio da Viagem");
inline const QString DSC_INDCANALVERDE = QStringLiteral("Indicador de Canal Verde");
inline const QString DSC_INDCARREGAPOSTERIOR = QStringLiteral("Indicador de Carregamento Posterior");
// This and the name below form a pair, code and name, in the same way as DSC_CMUN and DSC_XMUN.
inline const QString DSC_CMUNCARREGA = QStringLiteral("Código do Município de Carregamento");
inline const QString DSC_XMUNCARREGA = QStringLiteral("Nome do Município de Carregamento");
inline const QString DSC_UFPER = QStringLiteral("Sigla da UF do percurso do veículo");

// Modal rodoviário
inline const QString DSC_RNTRC = QStringLiteral("Registro Nacional de Transportadores Rodoviários de Carga");
inline const QString DSC_CIOT = QStringLiteral("Código Identificador da Operação de Transporte");
inline const QString DSC_CODAGPORTO = QStringLiteral("Código de Agendamento no Porto");
// The supplier of the toll voucher, while the next constant is the party that pays for it. Both
// hold a CNPJ, so the wording is what tells the two apart in an alert.
inline const QString DSC_CNPJFORN = QStringLiteral("CNPJ da empresa fornecedora do Vale-Pedágio");
inline const QString DSC_CNPJPG = QStringLiteral("CNPJ do responsável pelo pagamento do Vale-Pedágio");
inline const QString DSC_NCOMPRA = QStringLiteral("Número do comprovante de compra");
inline const QString DSC_VVALEPED = QStringLiteral("Valor do Vale-Pedagio");
inline const QString DSC_TPVALEPED = QStringLiteral("Tipo de Vale Pedágio");
inline const QString DSC_CATEGCOMBVEIC = QStringLiteral("Categoria de Combinação Veicular");
inline const QString DSC_IDESTRANGEIRO = QStringLiteral("Identificação do Estrangeiro");
inline const QString DSC_VCONTRATO = QStringLiteral("Valor do Contrato");
inline const QString DSC_INDPAG = QStringLiteral("Indicador da forma de pagamento");
inline const QString DSC_VADIANT = QStringLiteral("Valor do Adiantamento");
inline const QString DSC_TPANTECIP = QStringLiteral("Tipo de Permissão de Antecipação das parcelas");
inline const QString DSC_CINT = QStringLiteral("Código interno do veículo");
inline const QString DSC_PLACA = QStringLiteral("Placa do Veículo");
inline const QString DSC_RENAVAM = QStringLiteral("RENAVAM");
// Kilograms, as in DSC_CAPKG, while the railway weights below are in tonnes: 7500 here would be
// 7.5 there. The unit is part of the text, so a change of unit in the field needs a change here
// too.
inline const QString DSC_TARA = QStringLiteral("Tara em KG");
inline const QString DSC_CAPKG = QStringLiteral("Capacidade em KG");
inline const QString DSC_CAPM3 = QStringLiteral("Capacidade em m3");
// Wheel-set type of the vehicle, despite ending like DSC_XPROD, which is the product description.
inline const QString DSC_TPROD = QStringLiteral("Tipo de Rodado");
// Body type of the vehicle; the type of cargo is DSC_TPCARGA.
inline const QString DSC_TPCAR = QStringLiteral("Tipo de Carroceria");
inline const QString DSC_TPPROP = QStringLiteral("Tipo de Proprietário");
inline const QString DSC_NLACRE = QStringLiteral("Número dos Lacres");

// Modal aéreo
inline const QString DSC_NAC = QStringLiteral("Marca da Nacionalidade da Aeronave");
inline const QString DSC_MATR = QStringLiteral("Marca da Matricula da Aeronave");
inline const QString DSC_NVOO = QStringLiteral("Número do Vôo");
// Air transport speaks of aerodromes and water transport of ports, so boarding and destination
// have separate texts in the two groups.
inline const QString DSC_CAEREMB = QStringLiteral("Aeródromo de Embarque");
inline const QString DSC_CAERDES = QStringLiteral("Aeródromo de Destino");
inline const QString DSC_DVOO = QStringLiteral("Data do Vôo");

// Modal aquaviário
inline const QString DSC_CNPJAGENAV = QStringLiteral("CNPJ da Agência de Navegação");
// Unlike its neighbours, this text is a whole sentence saying that the value must be given. It is
// still just a description: the constant checks nothing.
inline const QString DSC_IRIN = QStringLiteral("Irin do navio sempre deverá ser informado");
// The letters EMB stand for different words in these names: vessel here, boarding in DSC_CPRTEMB
// and packaging in DSC_GREMB. Choose the constant by its text, not by its ending.
inline const QString DSC_TPEMB = QStringLiteral("Tipo de Embarcação");
inline const QString DSC_CEMBAR = QStringLiteral("Código da Embarcação");
inline const QString DSC_XEMBAR = QStringLiteral("Nome da Embarcação");
inline const QString DSC_NVIAG = QStringLiteral("Número da Viagem");
inline const QString DSC_CPRTEMB = QStringLiteral("Código do Porto de Embarque");
inline const QString DSC_CPRTDEST = QStringLiteral("Código do Porto de Destino");
inline const QString DSC_PRTTRANS = QStringLiteral("Porto de Transbordo");
inline const QString DSC_TPNAV = QStringLiteral("Tipo de Navegação");
// The one description in this list worded in English.
inline const QString DSC_MMSI = QStringLiteral("Maritime Mobile Service Identify");

// Modal ferroviário
inline const QString DSC_XPREF = QStringLiteral("Prefixo do Trem");
// Release of the train at its origin, which is a different moment from the planned start of the
// trip in DSC_DHINIVIAGEM.
inline const QString DSC_DHTREM = QStringLiteral("Data e Hora de liberação do Trem na origem");
inline const QString DSC_XORI = QStringLiteral("Origem do Trem");
inline const QString DSC_XDEST = QStringLiteral("Destino do Trem");
inline const QString DSC_QVAG = QStringLiteral("Quantidade de vagões carregados");
// The weight on which freight is calculated; the actual weight is the next constant. Both are in
// tonnes and may differ for the same wagon.
inline const QString DSC_PESOBC = QStringLiteral("Peso Base de Cálculo de Frete em Toneladas");
inline const QString DSC_PESOR = QStringLiteral("Peso Real em Toneladas");
inline const QString DSC_TPVAG = QStringLiteral("Tipo de Vagão");
inline const QString DSC_SERIEVAG = QStringLiteral("Número de série");
inline const QString DSC_NVAG = QStringLiteral("Número de Identificação do vagão");
// Position of the wagon within the train, not its identification number, which is DSC_NVAG.
inline const QString DSC_NSEQ = QStringLiteral("Sequência do vagão na composição");
inline const QString DSC_TU = QStringLiteral("Tonelada Útil");

// Documentos
inline const QString DSC_CHCTE = QStringLiteral("Chave de acesso do CT-e referenciado");
inline const QString DSC_SEGCODBARRA = QStringLiteral("Segundo código de barras");
inline const QString DSC_INDREENTREGA = QStringLiteral("Indicador de reentrega");
inline const QString DSC_CHNFE = QStringLiteral("Chave de acesso das NF-e referenciadas");
// Number of a CT, a document identified here by number and subseries, whereas the CT-e above is
// identified by its access key.
inline const QString DSC_NCT = QStringLiteral("Número do CT");
inline const QString DSC_SUBSER = QStringLiteral("Subsérie do CT");
inline const QString DSC_PIN = QStringLiteral("PIN SUFRAMA");
// Transport units and cargo units have parallel texts, a type and an identification for each. The
// pairs differ in the last word alone, so keep the two from being crossed.
inline const QString DSC_TPUNIDTRANSP = QStringLiteral("Tipo de Unidade de Transporte");
inline const QString DSC_IDUNIDTRANSP = QStringLiteral("Identificação da Unidade de Transporte");
inline const QString DSC_QTDRAT = QStringLiteral("Quantidade Rateada");
inline const QString DSC_TPUNIDCARGA = QStringLiteral("Tipo de Unidade de Carga");
inline const QString DSC_IDUNIDCARGA = QStringLiteral("Identificação da Unidade de Carga");
inline const QString DSC_NONU = QStringLiteral("Número ONU/UN");
inline const QString DSC_XNOMEAE = QStringLiteral("Nome apropriado para embarque do produto");
inline const QString DSC_XCLARISCO = QStringLiteral("Classe e Risco secundário");
inline const QString DSC_GREMB = QStringLiteral("Grupo de Embalagem");
inline const QString DSC_QTOTPROD = QStringLiteral("Quantidade total por produto");
inline const QString DSC_QVOLTIPO = QStringLiteral("Quantidade e tipo de volumes");

// Seguro, produto, totais e grupos finais
inline const QString DSC_RESPSEG = QStringLiteral("Responsável pelo Seguro");
inline const QString DSC_XSEG = QStringLiteral("Nome da Seguradora");
inline const QString DSC_NAPOL = QStringLiteral("Número da Apólice");
inline const QString DSC_NAVER = QStringLiteral("Número da Averbação");
// Type of the cargo carried, whose codes come from CargaToStr in the conversion unit.
inline const QString DSC_TPCARGA = QStringLiteral("Tipo de Carga");
inline const QString DSC_XPROD = QStringLiteral("Descrição do Produto ou Serviço");
inline const QString DSC_CEAN = QStringLiteral("Código de Barra do Item");
inline const QString DSC_NCM = QStringLiteral("Código NCM");
inline const QString DSC_LATITUDE = QStringLiteral("Latitude");
inline const QString DSC_LONGITUDE = QStringLiteral("Longitude");
// The four totals from here to DSC_QNF differ by a letter or two: CTe and NFe are counted apart
// from CT and NF.
inline const QString DSC_QCTE = QStringLiteral("Quantidade total de CTe relacionados no Manifesto");
inline const QString DSC_QCT = QStringLiteral("Quantidade total de CT relacionados no Manifesto");
inline const QString DSC_QNFE = QStringLiteral("Quantidade total de NFe relacionados no Manifesto");
inline const QString DSC_QNF = QStringLiteral("Quantidade total de NF relacionados no Manifesto");
inline const QString DSC_QMDFE = QStringLiteral("Quantidade total de MDFe relacionados no Manifesto");
// Code of the unit in which a quantity is measured. The text of DSC_QCARGA names no unit, so that
// weight is not to be read as kilograms or tonnes from its description.
inline const QString DSC_CUNID = QStringLiteral("Código da unidade de medida");
inline const QString DSC_QCARGA = QStringLiteral("Peso Bruto Total da Carga / Mercadoria Transportada");
// Addressed to the tax authority, while DSC_INFCPL below is for the taxpayer's own interest.
inline const QString DSC_INFADFISCO = QStringLiteral("Informações adicionais de interesse do Fisco");
inline const QString DSC_INFCPL = QStringLiteral("Informações complementares de interesse do Contribuinte");
inline const QString DSC_XCONTATO = QStringLiteral("Nome da pessoa a ser contatada");
// Identifies which security code is used; the next constant is the hash made from it. Neither text
// describes the code itself as a field.
inline const QString DSC_IDCSRT = QStringLiteral("Identificador do código de segurança do responsável técnico");
inline const QString DSC_HASHCSRT = QStringLiteral("Hash do token do código de segurança do responsável técnico");
// The text carried by the QR code, not its image.
inline const QString DSC_QRCODMDFE = QStringLiteral("Texto do QR-Code para consulta");
