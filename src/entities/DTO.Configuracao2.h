/*
 * Declares a very wide configuration entity whose members and column mapping both come from one
 * property list. Each entry gives a property name, a type, the PostgreSQL and MySQL column names,
 * and then any attributes. The two databases identify the row differently: PostgreSQL by
 * CodConfiguracao, which MySQL ignores, and MySQL by Empresa_id, which PostgreSQL ignores. Entries
 * marked IgnoreMy are left out on MySQL even where a MySQL column name is written, so the
 * attribute decides, not the name. Pdv_Alerta_Tela_Cheia is one of these and is mapped on
 * PostgreSQL only.
 */
#pragma once

#include "qxEntidade.h"

// The general configuration row the company database shares between the maker's programs;
// this program reads only Pdv_Alerta_Tela_Cheia. Table configuracao2 on PostgreSQL,
// config_empresas on MySQL.
#define QX_PROPS_TConfiguracao2(P) \
    P(CodConfiguracao, Integer, Campo(u"codconfiguracao"_s, u"codconfiguracao"_s), IgnoreMy{}, PKPg{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, PKMy{}) \
    P(Informarnomeaoabrirmesa, Boolean, Campo(u"informarnomeaoabrirmesa"_s, u""_s), IgnoreMy{}) \
    P(Restaurantealteratotalmobile, Boolean, Campo(u"restaurantealteratotalmobile"_s, u""_s), IgnoreMy{}) \
    P(Rest_supsang_motivo_obrigatorio, Boolean, Campo(u"rest_supsang_motivo_obrigatorio"_s, u""_s), IgnoreMy{}) \
    P(Permitirgarcomjuntarmesa, Boolean, Campo(u"permitirgarcomjuntarmesa"_s, u""_s), IgnoreMy{}) \
    P(Appprodutocomfoto, Boolean, Campo(u"appprodutocomfoto"_s, u"appprodutocomfoto"_s)) \
    P(Localizacaoficha, Boolean, Campo(u"localizacaoficha"_s, u"localizacaoficha"_s)) \
    P(FicaSomenteQtdPositiva, Boolean, Campo(u"ficasomenteqtdpositiva"_s, u"ficasomenteqtdpositiva"_s)) \
    P(App_naosaidamesaaosalvaritens, Boolean, Campo(u"app_naosaidamesaaosalvaritens"_s, u""_s), IgnoreMy{}) \
    P(Casasdecimaisquantidadeapp, Integer, Campo(u"casasdecimaisquantidadeapp"_s, u"casasdecimaisquantidadeapp"_s)) \
    P(AppPedidoExibeOutroseSt, Boolean, Campo(u"apppedidoexibeoutrosest"_s, u"apppedidoexibeoutrosest"_s)) \
    P(AppUsaPedidoContagem, Boolean, Campo(u"appusapedidocontagem"_s, u"appusapedidocontagem"_s)) \
    P(AppExibirEnviarParaSt, Boolean, Campo(u"appexibirenviarparast"_s, u"appexibirenviarparast"_s)) \
    P(AppColetorUsaLeitorManual, Boolean, Campo(u"appcoletorusaleitormanual"_s, u"appcoletorusaleitormanual"_s)) \
    P(AppColetorNaoDigitarQuantidadeAoLerCodigo, Boolean, Campo(u"appcoletornaodigitarquantidadeaolercodigo"_s, u"appcoletornaodigitarquantidadeaolercodigo"_s)) \
    P(App_Logo_Relatorio, AnsiString, Campo(u"app_logo_relatorio"_s, u"app_logo_relatorio"_s), IgnoreMy{}, FotoBytea{}) \
    P(AppAlternativoPesquisaNumerica, Boolean, Campo(u"appalternativopesquisanumerica"_s, u"appalternativopesquisanumerica"_s)) \
    P(SegundosExportarImportarApi, Integer, Campo(u"segundosexportarimportarapi"_s, u"segundosexportarimportarapi"_s), IgnoreMy{}) \
    P(UltimaExportacaoImportacaoApi, TDateTime, Campo(u"ultimaexportacaoimportacaoapi"_s, u"ultimaexportacaoimportacaoapi"_s), IgnoreMy{}) \
    P(App_Pedido_Nao_Valida_Preco_Alterado, Boolean, Campo(u"app_pedido_nao_valida_preco_alterado"_s, u"app_pedido_nao_valida_preco_alterado"_s)) \
    P(App_Pedido_Excluir_Ao_Cancelar, Boolean, Campo(u"app_pedido_excluir_ao_cancelar"_s, u"app_pedido_excluir_ao_cancelar"_s)) \
    P(App_Pedido_Permite_Excluir_Nao_Exportado, Boolean, Campo(u"app_pedido_permite_excluir_nao_exportado"_s, u"app_pedido_permite_excluir_nao_exportado"_s)) \
    P(App_Pedido_Permite_Liberar_Para_Importar_Novamente, Boolean, Campo(u"app_pedido_permite_liberar_para_importar_novamente"_s, u"app_pedido_permite_liberar_para_importar_novamente"_s)) \
    P(App_Pedido_Exibir_Marca, Boolean, Campo(u"app_pedido_exibir_marca"_s, u"app_pedido_exibir_marca"_s)) \
    P(App_Pedido_Produto_Com_Foto, Boolean, Campo(u"app_pedido_produto_com_foto"_s, u"app_pedido_produto_com_foto"_s)) \
    P(App_CodModeloserie_Nfe, Integer, Campo(u"app_codmodeloserie_nfe"_s, u"app_codmodeloserie_nfe"_s)) \
    P(App_Codcaixa, Integer, Campo(u"app_codcaixa"_s, u"app_codcaixa"_s)) \
    P(Codcaixaintegracao, Integer, Campo(u"codcaixaintegracao"_s, u"codcaixaintegracao"_s), IgnoreMy{}) \
    P(Integracao_Etapa_Em_Rota, Boolean, Campo(u"integracao_etapa_em_rota"_s, u"integracao_etapa_em_rota"_s), IgnoreMy{}) \
    P(Integracao_Etapa_Pronto, Boolean, Campo(u"integracao_etapa_pronto"_s, u"integracao_etapa_pronto"_s), IgnoreMy{}) \
    P(Integracao_Etapa_Finalizado, Boolean, Campo(u"integracao_etapa_finalizado"_s, u"integracao_etapa_finalizado"_s), IgnoreMy{}) \
    P(Integracao_Solicitar_Entregador, Boolean, Campo(u"integracao_solicitar_entregador"_s, u"integracao_solicitar_entregador"_s), IgnoreMy{}) \
    P(Integracao_Painel_Refresh_Seg, Integer, Campo(u"integracao_painel_refresh_seg"_s, u"integracao_painel_refresh_seg"_s), IgnoreMy{}) \
    P(Integracao_Painel_Ocultar_Balcao, Boolean, Campo(u"integracao_painel_ocultar_balcao"_s, u"integracao_painel_ocultar_balcao"_s), IgnoreMy{}) \
    P(Integracao_Desconto_Como_Pagamento, Boolean, Campo(u"integracao_desconto_como_pagamento"_s, u"integracao_desconto_como_pagamento"_s), IgnoreMy{}) \
    P(Integracao_CodForma_Desconto, Integer, Campo(u"integracao_codforma_desconto"_s, u"integracao_codforma_desconto"_s), IgnoreMy{}) \
    P(Integracao_Impressao_Local_Integrador, Boolean, Campo(u"integracao_impressao_local_integrador"_s, u"integracao_impressao_local_integrador"_s), IgnoreMy{}) \
    P(Integracao_Impressao_Local_Painel, Boolean, Campo(u"integracao_impressao_local_painel"_s, u"integracao_impressao_local_painel"_s), IgnoreMy{}) \
    P(App_Codcliente_Padrao, Integer, Campo(u"app_codcliente_padrao"_s, u"app_codcliente_padrao"_s)) \
    P(App_Pedido_Exporta_Fiscal, Boolean, Campo(u"app_pedido_exporta_fiscal"_s, u"app_pedido_exporta_fiscal"_s)) \
    P(App_Pedido_Exibir_Preco, Boolean, Campo(u"app_pedido_exibir_preco"_s, u"app_pedido_exibir_preco"_s)) \
    P(App_Pedido_Exibir_Preco_Revenda, Boolean, Campo(u"app_pedido_exibir_preco_revenda"_s, u"app_pedido_exibir_preco_revenda"_s)) \
    P(App_Pedido_Exibir_Preco_Pmc, Boolean, Campo(u"app_pedido_exibir_preco_pmc"_s, u"app_pedido_exibir_preco_pmc"_s)) \
    P(AppExibirApenasMesapesquisada, Boolean, Campo(u"appexibirapenasmesapesquisada"_s, u"appexibirapenasmesapesquisada"_s), IgnoreMy{}) \
    P(App_Habilita_Cancelar_Mesa, Boolean, Campo(u"app_habilita_cancelar_mesa"_s, u"app_habilita_cancelar_mesa"_s), IgnoreMy{}) \
    P(BaixarEstoquePedidoVenda, Boolean, Campo(u"baixarestoquepedidovenda"_s, u"baixarestoquepedidovenda"_s), IgnoreMy{}) \
    P(CaminhoCopiaXmlNfce, String, Campo(u"caminhocopiaxmlnfce"_s, u"caminhocopiaxmlnfce"_s), IgnoreMy{}) \
    P(PdvEmailEnviaraoFinalizarVenda, String, Campo(u"pdv_email_enviarao_finalizarvenda"_s, u"pdv_email_enviarao_finalizarvenda"_s), IgnoreMy{}) \
    P(IdentificacaoAcrescimo, String, Campo(u"identificacaoacrescimo"_s, u"identificacaoacrescimo"_s), IgnoreMy{}) \
    P(ExibirAlertaPromocaoPorQuantidade, Boolean, Campo(u"exibiralertapromocaoporquantidade"_s, u"exibiralertapromocaoporquantidade"_s), IgnoreMy{}) \
    P(PdvQrCodeTefNaTela, Boolean, Campo(u"pdvqrcodetefnatela"_s, u"pdvqrcodetefnatela"_s), IgnoreMy{}) \
    P(Tef_Codigoloja, String, Campo(u"tef_codigoloja"_s, u"tef_codigoloja"_s)) \
    P(Tef_Ip, String, Campo(u"tef_ip"_s, u"tef_ip"_s)) \
    P(Mp_Token, String, Campo(u"mp_token"_s, u"mp_token"_s), IgnoreMy{}) \
    P(Mp_User_Id, String, Campo(u"mp_user_id"_s, u"mp_user_id"_s), IgnoreMy{}) \
    P(Mp_External_Id, String, Campo(u"mp_external_id"_s, u"mp_external_id"_s), IgnoreMy{}) \
    P(Mp_Loja, String, Campo(u"mp_loja"_s, u"mp_loja"_s), IgnoreMy{}) \
    P(ConferenciaPdv, Boolean, Campo(u"conferenciapdv"_s, u"conferenciapdv"_s), IgnoreMy{}) \
    P(NaoImprimirComprovanteTef, Boolean, Campo(u"naoimprimircomprovantetef"_s, u"naoimprimircomprovantetef"_s), IgnoreMy{}) \
    P(PdvConfirmaImpressaoTef, Boolean, Campo(u"pdvconfirmaimpressaotef"_s, u"pdvconfirmaimpressaotef"_s), IgnoreMy{}) \
    P(PerguntarImprimirComprovanteTef, Boolean, Campo(u"perguntarimprimircomprovantetef"_s, u"perguntarimprimircomprovantetef"_s), IgnoreMy{}) \
    P(GuiaProducaoPdv, String, Campo(u"guiaproducaopdv"_s, u"guiaproducaopdv"_s), IgnoreMy{}) \
    P(PdvGuiaRetirada, Boolean, Campo(u"pdvguiaretirada"_s, u"pdvguiaretirada"_s), IgnoreMy{}) \
    P(App_Pedido_Formapagamento_Inicio, Boolean, Campo(u"app_pedido_formapagamento_inicio"_s, u"app_pedido_formapagamento_inicio"_s)) \
    P(App_Restaurante_NomeAberturaMesa, Boolean, Campo(u"app_restaurante_nomeaberturamesa"_s, u"app_restaurante_nomeaberturamesa"_s), IgnoreMy{}) \
    P(PdvTamanhoFonteProdutoCupom, Integer, Campo(u"pdvtamanhofonteprodutocupom"_s, u"pdvtamanhofonteprodutocupom"_s), IgnoreMy{}) \
    P(App_Pedido_ExibirCodAlternativo_Rel, Boolean, Campo(u"app_pedido_exibircodalternativo_rel"_s, u"app_pedido_exibircodalternativo_rel"_s)) \
    P(App_Pedido_Exibir_Bonificacao_Item, Boolean, Campo(u"app_pedido_exibir_bonificacao_item"_s, u"app_pedido_exibir_bonificacao_item"_s)) \
    P(FecharSempreComoPedido, Boolean, Campo(u"fecharsemprecomopedido"_s, u"fecharsemprecomopedido"_s), IgnoreMy{}) \
    P(Integracao_Online, Integer, Campo(u"integracao_online"_s, u"integracao_online"_s), IgnoreMy{}) \
    P(Integracao_Credito, Integer, Campo(u"integracao_credito"_s, u"integracao_credito"_s), IgnoreMy{}) \
    P(Integracao_Debito, Integer, Campo(u"integracao_debito"_s, u"integracao_debito"_s), IgnoreMy{}) \
    P(Integracao_Dinheiro, Integer, Campo(u"integracao_dinheiro"_s, u"integracao_dinheiro"_s), IgnoreMy{}) \
    P(Integracao_Refeicao, Integer, Campo(u"integracao_refeicao"_s, u"integracao_refeicao"_s), IgnoreMy{}) \
    P(Integracao_Alimentacao, Integer, Campo(u"integracao_alimentacao"_s, u"integracao_alimentacao"_s), IgnoreMy{}) \
    P(Integracao_Giftcard, Integer, Campo(u"integracao_giftcard"_s, u"integracao_giftcard"_s), IgnoreMy{}) \
    P(Integracao_Carteiradigital, Integer, Campo(u"integracao_carteiradigital"_s, u"integracao_carteiradigital"_s), IgnoreMy{}) \
    P(Integracao_Pix, Integer, Campo(u"integracao_pix"_s, u"integracao_pix"_s), IgnoreMy{}) \
    P(Integracao_Outros, Integer, Campo(u"integracao_outros"_s, u"integracao_outros"_s), IgnoreMy{}) \
    P(App_ValorMinimoPedido, Double, Campo(u"app_valorminimopedido"_s, u"app_valorminimopedido"_s)) \
    P(App_ExportarPedidoAutomaticamente, Boolean, Campo(u"app_exportarpedidoautomaticamente"_s, u"app_exportarpedidoautomaticamente"_s)) \
    P(App_MinutosDestacarMesaUltimoPedido, Integer, Campo(u"app_minutosdestacarmesaultimopedido"_s, u"app_minutosdestacarmesaultimopedido"_s), IgnoreMy{}) \
    P(App_InformarTelefoneClienteAberturaMesa, Boolean, Campo(u"app_informartelefoneclienteaberturamesa"_s, u"app_informartelefoneclienteaberturamesa"_s), IgnoreMy{}) \
    P(App_PerguntarEtiquetaFundoPreto, Boolean, Campo(u"app_perguntaretiquetafundopreto"_s, u"app_perguntaretiquetafundopreto"_s), IgnoreMy{}) \
    P(app_pastaimagens, String, Campo(u"app_pastaimagens"_s, u"app_pastaimagens"_s), IgnoreMy{}) \
    P(app_terminal_img_aguardando_pdv, String, Campo(u"app_terminal_img_aguardando_pdv"_s, u"app_terminal_img_aguardando_pdv"_s), IgnoreMy{}) \
    P(app_terminal_img_aguardando_pos, String, Campo(u"app_terminal_img_aguardando_pos"_s, u"app_terminal_img_aguardando_pos"_s), IgnoreMy{}) \
    P(app_terminal_img_pagamento_iniciado, String, Campo(u"app_terminal_img_pagamento_iniciado"_s, u"app_terminal_img_pagamento_iniciado"_s), IgnoreMy{}) \
    P(app_cardapiodigital_img_carrossel, String, Campo(u"app_cardapiodigital_img_carrossel"_s, u"app_cardapiodigital_img_carrossel"_s), IgnoreMy{}) \
    P(app_cardapiodigital_obrigarnomecliente, Boolean, Campo(u"app_cardapiodigital_obrigarnomecliente"_s, u"app_cardapiodigital_obrigarnomecliente"_s), IgnoreMy{}) \
    P(app_cardapiodigital_segundosretornoidle, Integer, Campo(u"app_cardapiodigital_segundosretornoidle"_s, u"app_cardapiodigital_segundosretornoidle"_s), IgnoreMy{}) \
    P(app_cardapiodigital_minutosinatividade, Integer, Campo(u"app_cardapiodigital_minutosinatividade"_s, u"app_cardapiodigital_minutosinatividade"_s), IgnoreMy{}) \
    P(app_autoatendimento_scan_img_carrossel, String, Campo(u"app_autoatendimento_scan_img_carrossel"_s, u"app_autoatendimento_scan_img_carrossel"_s)) \
    P(app_autoatendimento_touch_img_carrossel, String, Campo(u"app_autoatendimento_touch_img_carrossel"_s, u"app_autoatendimento_touch_img_carrossel"_s)) \
    P(app_autoatendimento_comanda_img_carrossel, String, Campo(u"app_autoatendimento_comanda_img_carrossel"_s, u"app_autoatendimento_comanda_img_carrossel"_s)) \
    P(app_autoatendimento_minutos_inatividade, Integer, Campo(u"app_autoatendimento_minutos_inatividade"_s, u"app_autoatendimento_minutos_inatividade"_s)) \
    P(app_autoatendimento_segundos_retorno_idle, Integer, Campo(u"app_autoatendimento_segundos_retorno_idle"_s, u"app_autoatendimento_segundos_retorno_idle"_s)) \
    P(aa_solicitar_cpf_iniciovenda, Boolean, Campo(u"aa_solicitar_cpf_iniciovenda"_s, u"aa_solicitar_cpf_iniciovenda"_s), IgnoreMy{}) \
    P(aa_solicitar_telefone_iniciovenda, Boolean, Campo(u"aa_solicitar_telefone_iniciovenda"_s, u"aa_solicitar_telefone_iniciovenda"_s), IgnoreMy{}) \
    P(aa_tirar_foto_iniciovenda, Boolean, Campo(u"aa_tirar_foto_iniciovenda"_s, u"aa_tirar_foto_iniciovenda"_s), IgnoreMy{}) \
    P(aa_segundos_foto_iniciovenda, Integer, Campo(u"aa_segundos_foto_iniciovenda"_s, u"aa_segundos_foto_iniciovenda"_s), IgnoreMy{}) \
    P(aa_audiopersonalizado_iniciar, String, Campo(u"aa_audiopersonalizado_iniciar"_s, u"aa_audiopersonalizado_iniciar"_s), IgnoreMy{}) \
    P(capturavideo_habilitado, Boolean, Campo(u"capturavideo_habilitado"_s, u"capturavideo_habilitado"_s), IgnoreMy{}) \
    P(app_terminal_img_aguardadno_pdv, String, Campo(u"app_terminal_img_aguardadno_pdv"_s, u"app_terminal_img_aguardadno_pdv"_s), IgnoreMy{}) \
    P(CashbackValidade, Integer, Campo(u"cashbackvalidade"_s, u"cashbackvalidade"_s), IgnoreMy{}) \
    P(Cashback_Mesa, Boolean, Campo(u"cashback_mesa"_s, u"cashback_mesa"_s), IgnoreMy{}) \
    P(Cashback_Entrega, Boolean, Campo(u"cashback_entrega"_s, u"cashback_entrega"_s), IgnoreMy{}) \
    P(Cashback_Balcao, Boolean, Campo(u"cashback_balcao"_s, u"cashback_balcao"_s), IgnoreMy{}) \
    P(Cashback_Pdv, Boolean, Campo(u"cashback_pdv"_s, u"cashback_pdv"_s), IgnoreMy{}) \
    P(Cashback_Pedido, Boolean, Campo(u"cashback_pedido"_s, u"cashback_pedido"_s), IgnoreMy{}) \
    P(CashbackPorcentagemMaxima, Double, Campo(u"cashbackporcentagemmaxima"_s, u"cashbackporcentagemmaxima"_s), IgnoreMy{}) \
    P(App_Usa_Acrescimofp_Pedido, Boolean, Campo(u"app_usa_acrescimofp_pedido"_s, u"app_usa_acrescimofp_pedido"_s)) \
    P(NaoImportarAcrescimoEntrega, Boolean, Campo(u"naoimportaracrescimoentrega"_s, u"naoimportaracrescimoentrega"_s), IgnoreMy{}) \
    P(App_Pedido_NaoExibirCodigo_Rel, Boolean, Campo(u"app_pedido_naoexibircodigo_rel"_s, u"app_pedido_naoexibircodigo_rel"_s)) \
    P(Rest_QuebrarLinhaObsItens, Boolean, Campo(u"rest_quebrarlinhaobsitens"_s, u"rest_quebrarlinhaobsitens"_s), IgnoreMy{}) \
    P(App_Ficha_IniciaSelecionadoPrimeiroGrupo, Boolean, Campo(u"app_ficha_iniciaselecionadoprimeirogrupo"_s, u"app_ficha_iniciaselecionadoprimeirogrupo"_s)) \
    P(App_ps_Dinheiro, NullableInteger, Campo(u"app_ps_dinheiro"_s, u"app_ps_dinheiro"_s), IgnoreMy{}) \
    P(App_ps_Credito, NullableInteger, Campo(u"app_ps_credito"_s, u"app_ps_credito"_s), IgnoreMy{}) \
    P(App_ps_Debito, NullableInteger, Campo(u"app_ps_debito"_s, u"app_ps_debito"_s), IgnoreMy{}) \
    P(App_ps_Pix, NullableInteger, Campo(u"app_ps_pix"_s, u"app_ps_pix"_s), IgnoreMy{}) \
    P(app_pedido_sincronizaprodutoiniciopedido, Boolean, Campo(u"app_pedido_sincronizaprodutoiniciopedido"_s, u"app_pedido_sincronizaprodutoiniciopedido"_s)) \
    P(app_pedido_validaquantidade, Boolean, Campo(u"app_pedido_validaquantidade"_s, u"app_pedido_validaquantidade"_s)) \
    P(app_pedido_validaquantidade_antesdeexportarpedido, Boolean, Campo(u"app_pedido_validaquantidade_antesdeexportarpedido"_s, u"app_pedido_validaquantidade_antesdeexportarpedido"_s)) \
    P(App_Horas_Validade_Ficha, Integer, Campo(u"app_horas_validade_ficha"_s, u"app_horas_validade_ficha"_s)) \
    P(App_Imprimir_QrCode_Fichar, Boolean, Campo(u"app_imprimir_qrcode_fichar"_s, u"app_imprimir_qrcode_fichar"_s)) \
    P(App_Imprimir_QrCode_Ingresso, Boolean, Campo(u"app_imprimir_qrcode_ingresso"_s, u"app_imprimir_qrcode_ingresso"_s)) \
    P(App_PedidoVenda_ExibeObsItem_pdf, Boolean, Campo(u"app_pedidovenda_exibeobsitem_pdf"_s, u"app_pedidovenda_exibeobsitem_pdf"_s)) \
    P(entrega_impressora_promissoria, String, Campo(u"entrega_impressora_promissoria"_s, u"entrega_impressora_promissoria"_s), IgnoreMy{}) \
    P(Pdv_Alerta_Tela_Cheia, Boolean, Campo(u"pdv_alerta_tela_cheia"_s, u"pdv_alerta_tela_cheia"_s), IgnoreMy{}) \
    P(AtivaRegrasReforma, Boolean, Campo(u"ativaregrasreforma"_s, u"ativaregrasreforma"_s), IgnoreMy{}) \
    P(App_Pdv_IniciarGrupoAberto, Boolean, Campo(u"app_pdv_iniciargrupoaberto"_s, u"app_pdv_iniciargrupoaberto"_s), IgnoreMy{}) \
    P(App_Pdv_ImportarComanda, Boolean, Campo(u"app_pdv_importarcomanda"_s, u"app_pdv_importarcomanda"_s), IgnoreMy{}) \
    P(app_pedido_exibirparcelas_abertas_iniciopedido, Boolean, Campo(u"app_pedido_exibirparcelas_abertas_iniciopedido"_s, u"app_pedido_exibirparcelas_abertas_iniciopedido"_s)) \
    P(app_pedido_diasbloquear_parcelasvencidas, Integer, Campo(u"app_pedido_diasbloquear_parcelasvencidas"_s, u"app_pedido_diasbloquear_parcelasvencidas"_s)) \
    P(app_codformapagamento_destaquedesconto_addprodutopedido, NullableInteger, Campo(u"app_codformapagamento_destaquedesconto_addprodutopedido"_s, u"app_codformapagamento_destaquedesconto_addprodutopedido"_s)) \
    P(app_pedido_usar_debito_credito, Boolean, Campo(u"app_pedido_usar_debito_credito"_s, u"app_pedido_usar_debito_credito"_s)) \
    P(app_ingresso_solicitaobs, Boolean, Campo(u"app_ingresso_solicitaobs"_s, u"app_ingresso_solicitaobs"_s)) \
    P(app_ingresso_filtrardata_ficha, Boolean, Campo(u"app_ingresso_filtrardata_ficha"_s, u"app_ingresso_filtrardata_ficha"_s)) \
    P(app_ingresso_vender_umaunidade, Boolean, Campo(u"app_ingresso_vender_umaunidade"_s, u"app_ingresso_vender_umaunidade"_s)) \
    P(app_solicita_troca_bobina_apos_cm, Integer, Campo(u"app_solicita_troca_bobina_apos_cm"_s, u"app_solicita_troca_bobina_apos_cm"_s)) \
    P(app_senhaadm_erroimpressao, Boolean, Campo(u"app_senhaadm_erroimpressao"_s, u"app_senhaadm_erroimpressao"_s)) \
    P(ApiKeyDashboard, String, Campo(u"apikeydashboard"_s, u"apikeydashboard"_s)) \
    P(App_Msitef_Logico, String, Campo(u"app_msitef_logico"_s, u"app_msitef_logico"_s)) \
    P(App_Msitef_Cnpj_Lojista, String, Campo(u"app_msitef_cnpj_lojista"_s, u"app_msitef_cnpj_lojista"_s)) \
    P(tefsmartpos, Boolean, Campo(u"tefsmartpos"_s, u"tefsmartpos"_s), IgnoreMy{}) \
    P(app_fotoproduto_ficha_ingresso, Boolean, Campo(u"app_fotoproduto_ficha_ingresso"_s, u"app_fotoproduto_ficha_ingresso"_s)) \
    P(app_ficha_ingresso_descontoacrescimo_formapagamento, Boolean, Campo(u"app_ficha_ingresso_descontoacrescimo_formapagamento"_s, u"app_ficha_ingresso_descontoacrescimo_formapagamento"_s)) \
    P(app_pagamento_preencher_valor_restante, Boolean, Campo(u"app_pagamento_preencher_valor_restante"_s, u"app_pagamento_preencher_valor_restante"_s)) \
    P(pdvcodbalancaelgindt, Boolean, Campo(u"pdvcodbalancaelgindt"_s, u"pdvcodbalancaelgindt"_s)) \
    P(pdvcodbalancaelgindtcodigo5, Boolean, Campo(u"pdvcodbalancaelgindtcodigo5"_s, u"pdvcodbalancaelgindtcodigo5"_s)) \
    P(app_inserir_item_direto, Boolean, Campo(u"app_inserir_item_direto"_s, u"app_inserir_item_direto"_s)) \
    P(app_pagamento_direto, Boolean, Campo(u"app_pagamento_direto"_s, u"app_pagamento_direto"_s)) \
    P(app_ficha_obsproduto, Boolean, Campo(u"app_ficha_obsproduto"_s, u"app_ficha_obsproduto"_s)) \
    P(app_ficha_imprimir_producao, Boolean, Campo(u"app_ficha_imprimir_producao"_s, u"app_ficha_imprimir_producao"_s)) \
    P(app_fechamento_exibir_recebimentos, Boolean, Campo(u"app_fechamento_exibir_recebimentos"_s, u"app_fechamento_exibir_recebimentos"_s)) \
    P(app_fechamento_exibir_transacoes, Boolean, Campo(u"app_fechamento_exibir_transacoes"_s, u"app_fechamento_exibir_transacoes"_s)) \
    P(app_fechamento_exibir_transacoes_canceladas, Boolean, Campo(u"app_fechamento_exibir_transacoes_canceladas"_s, u"app_fechamento_exibir_transacoes_canceladas"_s)) \
    P(app_fechamento_exibir_totais_ficha, Boolean, Campo(u"app_fechamento_exibir_totais_ficha"_s, u"app_fechamento_exibir_totais_ficha"_s)) \
    P(app_fechamento_exibir_totais_ingresso, Boolean, Campo(u"app_fechamento_exibir_totais_ingresso"_s, u"app_fechamento_exibir_totais_ingresso"_s)) \
    P(app_fechamento_exibir_totais_mesa, Boolean, Campo(u"app_fechamento_exibir_totais_mesa"_s, u"app_fechamento_exibir_totais_mesa"_s)) \
    P(app_fechamento_exibir_totais_pdv, Boolean, Campo(u"app_fechamento_exibir_totais_pdv"_s, u"app_fechamento_exibir_totais_pdv"_s)) \
    P(app_fechamento_exibir_totais_pedido, Boolean, Campo(u"app_fechamento_exibir_totais_pedido"_s, u"app_fechamento_exibir_totais_pedido"_s)) \
    P(app_fechamento_exibir_pagamento_avulso, Boolean, Campo(u"app_fechamento_exibir_pagamento_avulso"_s, u"app_fechamento_exibir_pagamento_avulso"_s)) \
    P(app_fechamento_exibir_produtos, Boolean, Campo(u"app_fechamento_exibir_produtos"_s, u"app_fechamento_exibir_produtos"_s)) \
    P(app_mesa_conta_naoexibir_obsitem, Boolean, Campo(u"app_mesa_conta_naoexibir_obsitem"_s, u"app_mesa_conta_naoexibir_obsitem"_s), IgnoreMy{}) \
    P(app_mesa_pagamento_solicitarpagando, Boolean, Campo(u"app_mesa_pagamento_solicitarpagando"_s, u"app_mesa_pagamento_solicitarpagando"_s), IgnoreMy{}) \
    P(Importaritempossuieentrada, Boolean, Campo(u"importaritempossuieentrada"_s, u"importaritempossuieentrada"_s), IgnoreMy{}) \
    P(Atualizartotalpagamentoportotalprodutos, Boolean, Campo(u"atualizartotalpagamentoportotalprodutos"_s, u"atualizartotalpagamentoportotalprodutos"_s), IgnoreMy{}) \
    P(restaurante_valor_maximo_desconto, Double, Campo(u"restaurante_valor_maximo_desconto"_s, u"restaurante_valor_maximo_desconto"_s), IgnoreMy{}) \
    P(UtilizarTotalPorCliente, Boolean, Campo(u"utilizartotalporcliente"_s, u"utilizartotalporcliente"_s), IgnoreMy{}) \
    P(Rest_sem_comissao_inicio, String, Campo(u"rest_sem_comissao_inicio"_s, u"rest_sem_comissao_inicio"_s), FormatField(5, 0), IgnoreMy{}) \
    P(Rest_sem_comissao_fim, String, Campo(u"rest_sem_comissao_fim"_s, u"rest_sem_comissao_fim"_s), FormatField(5, 0), IgnoreMy{})

// Column names cannot be derived from property names: PdvEmailEnviaraoFinalizarVenda maps to
// pdv_email_enviarao_finalizarvenda, so copy them from the table. The properties
// app_terminal_img_aguardando_pdv and app_terminal_img_aguardadno_pdv differ by two swapped
// letters and map to two separate columns; merging them would drop one. A few payment-form codes,
// such as App_ps_Pix, are nullable and need a null check, while the Integracao_ codes are plain
// integers with no null state. App_Logo_Relatorio is the one property held as AnsiString and
// marked FotoBytea, being binary content rather than text.
class TConfiguracao2 : public TqxEntidade
{
    // The list is a single macro, so each entry except the last has to end in a backslash, with
    // nothing after it. A // comment inside would swallow the entries that follow, because the
    // lines are joined before comments are removed. Commas inside parentheses, as in Campo(...) or
    // FormatField(5, 0), stay within one argument, but commas inside bare braces would split it.
    // The number of attributes varies from entry to entry, so any macro passed as P has to accept
    // a variable number of arguments.
    QX_PROPRIEDADES(TConfiguracao2, QX_PROPS_TConfiguracao2)
};
