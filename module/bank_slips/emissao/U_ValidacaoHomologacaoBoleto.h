#pragma once
// The bank-slip settings guard: while an account is under homologation each slip run stores
// the enciphered fingerprint of every setting that shapes its slips; once homologated each
// run compares the settings with that fingerprint and writes one divergence row per change.
// Divergence rows belong to the session that wrote them.
#include <QString>
#include <QStringList>

#include "platform/rtl/Variant.h"

class TDataSet;
class TF_eDocImpressaoBoleto;

// The working record of one check.
struct THomologacaoBoleto {
  double Id_homologacao_boleto = 0;
  Variant Homologado = QString();
  QString Chave_boleto;
  QString Data_chave_boleto, Usuario_chave_boleto, Versao_chave_boleto, Descricao_conta;
  double Sequencial_titulo_receber = 0, Id_especie_cobranca = 0, sequencial_conta_corrente = 0;
};

// The unit's one working record.
THomologacaoBoleto& HomologacaoBoleto();

// The label of each of the fingerprint's 58 positions (1-based).
QString RotuloHomologacaoBoleto(int Posicao);

// The check of the title at the current row of the form's slip query.
void ValidaHomologacaoBoleto(TF_eDocImpressaoBoleto& Form);
// Whether this session's latest check wrote any divergence row.
bool ExisteDivergenciaHomologacao();
// The 53 values joined with "|" (the agency text holds six of them).
QString MontaChaveHomologacaoBoleto(TDataSet& Boleto, TDataSet& ParametrosFinanceiro, TDataSet& Parametros,
                                    const QString& Observacao, const QString& PostoAgencia, const QString& DadosAgencia);
// Fills the record from the homologation row of the species and account; leaves it empty
// when there is none.
void CarregaHomologacaoBoleto(THomologacaoBoleto& Registro, double Especie, double Conta);
void GravaChaveHomologacaoBoleto(const QString& ChaveCifrada);
void ComparaChaveHomologacaoBoleto(const QString& Chave);
void ComparaCamposHomologacaoBoleto(const QStringList& Antigos, const QStringList& Novos);
void InsereDivergenciaHomologacao(const QString& Campo, const QString& ValorAntigo, const QString& ValorNovo);
// Empties this session's divergence rows.
void LimpaDivergenciaHomologacao();
void LimpaHomologacaoBoleto();
// The number that marks this session's divergence rows, drawn once per connection.
double SessaoHomologacao();
