#pragma once

#include "qxEntidade.h"

// One CIOT operation that the program registered or tried to register for a document
// ("MDFe" and the manifest's codmdfe). "Gerado", "Retificado" and "Encerrado" rank the rows
// of one document or CIOT number; the CIOT services write other statuses too. The operation
// identifier, route, provider, environment, user, certificate and address a row was declared
// with stay its own; its secrets are never kept here. The moment of the declaration the
// provider holds is kept apart from the later requests the row stores, and so is the
// contracting document (the issuing company's CNPJ) the declaration was filed under.
#define QX_PROPS_TCiot(P) \
    P(Codciot, Integer, Campo(u"codciot"_s, u"codciot"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Tipo_documento, String, Campo(u"tipo_documento"_s, u"tipo_documento"_s), FormatField(10, 0)) \
    P(Cod_documento, Integer, Campo(u"cod_documento"_s, u"cod_documento"_s)) \
    P(Rota_usada, String, Campo(u"rota_usada"_s, u"rota_usada"_s), FormatField(10, 0)) \
    P(Ipef_usada, String, Campo(u"ipef_usada"_s, u"ipef_usada"_s), FormatField(20, 0)) \
    P(Numero_ciot, String, Campo(u"numero_ciot"_s, u"numero_ciot"_s), FormatField(16, 0)) \
    P(Protocolo, String, Campo(u"protocolo"_s, u"protocolo"_s), FormatField(40, 0)) \
    P(Cnpjcpf_responsavel, String, Campo(u"cnpjcpf_responsavel"_s, u"cnpjcpf_responsavel"_s), FormatField(14, 0)) \
    P(Status, String, Campo(u"status"_s, u"status"_s), FormatField(15, 0)) \
    P(Mensagem_retorno, String, Campo(u"mensagem_retorno"_s, u"mensagem_retorno"_s), FormatField(500, 0)) \
    P(Data_geracao, NullableDateTime, Campo(u"data_geracao"_s, u"data_geracao"_s)) \
    P(Data_cancelamento, NullableDateTime, Campo(u"data_cancelamento"_s, u"data_cancelamento"_s)) \
    P(Data_retificacao, NullableDateTime, Campo(u"data_retificacao"_s, u"data_retificacao"_s)) \
    P(Data_encerramento, NullableDateTime, Campo(u"data_encerramento"_s, u"data_encerramento"_s)) \
    P(Justificativa, String, Campo(u"justificativa"_s, u"justificativa"_s), FormatField(500, 0)) \
    P(Request_payload, String, Campo(u"request_payload"_s, u"request_payload"_s)) \
    P(Response_payload, String, Campo(u"response_payload"_s, u"response_payload"_s)) \
    P(Codcidade_origem, NullableInteger, Campo(u"codcidade_origem"_s, u"codcidade_origem"_s), FKPg{}) \
    P(Codcidade_destino, NullableInteger, Campo(u"codcidade_destino"_s, u"codcidade_destino"_s), FKPg{}) \
    P(Lat_origem, NullableDouble, Campo(u"lat_origem"_s, u"lat_origem"_s)) \
    P(Lon_origem, NullableDouble, Campo(u"lon_origem"_s, u"lon_origem"_s)) \
    P(Lat_destino, NullableDouble, Campo(u"lat_destino"_s, u"lat_destino"_s)) \
    P(Lon_destino, NullableDouble, Campo(u"lon_destino"_s, u"lon_destino"_s)) \
    P(Tipo_operacao, NullableInteger, Campo(u"tipo_operacao"_s, u"tipo_operacao"_s)) \
    P(Codigo_natureza_carga, String, Campo(u"codigo_natureza_carga"_s, u"codigo_natureza_carga"_s), FormatField(8, 0)) \
    P(Codigo_tipo_carga, NullableInteger, Campo(u"codigo_tipo_carga"_s, u"codigo_tipo_carga"_s)) \
    P(Peso_carga_kg, NullableDouble, Campo(u"peso_carga_kg"_s, u"peso_carga_kg"_s)) \
    P(Valor_frete, NullableDouble, Campo(u"valor_frete"_s, u"valor_frete"_s)) \
    P(Valor_adiantamento, NullableDouble, Campo(u"valor_adiantamento"_s, u"valor_adiantamento"_s)) \
    P(Valor_pedagio, NullableDouble, Campo(u"valor_pedagio"_s, u"valor_pedagio"_s)) \
    P(Datacadastro, NullableDateTime, Campo(u"datacadastro"_s, u"datacadastro"_s)) \
    P(Dataalteracao, NullableDateTime, Campo(u"dataalteracao"_s, u"dataalteracao"_s)) \
    P(Cnpjcpf_contratante, String, Campo(u"cnpjcpf_contratante"_s, u"cnpjcpf_contratante"_s), FormatField(14, 0)) \
    P(Id_operacao, String, Campo(u"id_operacao"_s, u"id_operacao"_s), FormatField(40, 0)) \
    P(Ambiente_usado, String, Campo(u"ambiente_usado"_s, u"ambiente_usado"_s), FormatField(20, 0)) \
    P(Usuario_usado, String, Campo(u"usuario_usado"_s, u"usuario_usado"_s), FormatField(100, 0)) \
    P(Certificado_usado, String, Campo(u"certificado_usado"_s, u"certificado_usado"_s), FormatField(80, 0)) \
    P(Url_usada, String, Campo(u"url_usada"_s, u"url_usada"_s), FormatField(255, 0)) \
    P(Data_declaracao, NullableDateTime, Campo(u"data_declaracao"_s, u"data_declaracao"_s)) \
    P(Cnpj_matriz_usado, String, Campo(u"cnpj_matriz_usado"_s, u"cnpj_matriz_usado"_s), FormatField(14, 0))

class TCiot : public TqxEntidade
{
    QX_PROPRIEDADES(TCiot, QX_PROPS_TCiot)
};
