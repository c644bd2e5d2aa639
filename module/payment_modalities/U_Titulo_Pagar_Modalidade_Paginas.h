#pragma once
// The page rules of the database-listed banks and of the Itaú and Bradesco CNAB 240 pages kept as
// data: which code list leads to which sub-page, and which service-type option each code allows.
#include <QString>

#include <vector>

// One of the five pages whose modality list comes from the database.
struct TPaginaListaBanco {
  int banco;
  const char* controle;    // the sub-page control
  const char* favorecido;  // panel F
  const char* credito;     // sub-page and codes of each group; null sub-page when the bank has none
  const char* codigosCredito;
  const char* camara;  // clearing-house group
  const char* bancoCredito;  // credit sub-page's supplier-bank edit
  const char* titulo;
  const char* codigosTitulo;
  const char* bancoTitulo;
  const char* contas;  // bar-code bills (code 11)
  const char* layoutContas;
  const char* tributo;
  const char* codigosTributo;
  const char* referencia[6];  // reference label, edit; payment-code label, edit, button, text
  const char* rotuloExercicio;
  const char* exercicio;
  const char* pix;  // a PIX sub-page of its own
  const char* codigosPix;
};
const std::vector<TPaginaListaBanco>& PaginasListaBanco();
const TPaginaListaBanco* PaginaListaBanco(int banco);

// A service-type option; null codes leave the option untouched.
struct TOpcaoServico {
  const char* caption;
  const char* valor;
  const char* codigos;
};
struct TGrupoServico {
  const char* nome;  // the radio group
  const char* sub;   // the sub-page it sits on
  std::vector<TOpcaoServico> opcoes;
};
// rgTipoServicoItau, rgTipoServicoDupItau, rgTipoServicoBradesco, rgTipoServicoDupBradesco.
const std::vector<TGrupoServico>& GruposServico();
