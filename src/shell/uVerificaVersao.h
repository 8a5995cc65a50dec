#pragma once

#include "uArquivoInfo.h"

#include <QString>

#include <optional>

class TCDownload;

// The program's own build number as decimal text; empty when it is 0 or less.
QString VersaoPrograma();

// The maker's version service: GET <Servico>?projeto=<projeto> over verified HTTPS with
// Basic authentication. Settings in the section [Atualizacao] of arquivo.ini: Servico,
// Usuario, Senha, ArquivoCA (the maker's values are the defaults). nullopt for an empty
// project, a status other than 200, an empty or unreadable body, or a network failure.
std::optional<TVersaoServico> ConsultaVersao(const QString &projeto);

// True when the service knows a higher build than the program's own. Never throws.
bool VerificaVersaoPrograma();

// Starts the updater of the base folder, first downloading a fresh one when it is missing,
// duplicated, outdated or older than build 20 (at most one download per run). Never throws.
void IniciaAtualizador();

// Starts the download of the updater package (from the service when `url` is empty).
// True when a download was started.
bool BaixaAtualizador(const QString &url);

// Moves the current updater aside, unpacks the downloaded package into the base folder
// (refusing unsafe entries), deletes it and the old updater; on any failure the old updater
// gets its name back. Then runs IniciaAtualizador again.
void InstalaAtualizadorBaixado(const QString &arquivo);

// The new name for a file moved aside: "<path>_<product>_<build>", then "_1" ... "_999";
// empty when all are taken.
QString NomeAtualizadorMovido(const QString &caminho, const QString &produto, int versao);

// The download component and the updater's status texts (created on the first download).
TCDownload *DownloadAtualizador();
QString StatusAtualizador();
// Forgets the per-run state (tests).
void ReiniciaAtualizador();
