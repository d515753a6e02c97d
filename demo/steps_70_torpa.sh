#!/usr/bin/env bash
# Before the Torpa steps: the countries of the patients born abroad
# (cadastral code -> country code) and the exemption text of VAT code 15
# that the invoices write for the stamp duty. Arguments: company database,
# password.
set -euo pipefail
isql-fb -q -user SYSDBA -password "$2" "$1" <<'SQL'
UPDATE OR INSERT INTO CODICIPAESI (CODATECO, NAZIONE, DESCRIZIONE) VALUES ('Z112', 'DE', 'Germania') MATCHING (CODATECO);
UPDATE OR INSERT INTO CODICIPAESI (CODATECO, NAZIONE, DESCRIZIONE) VALUES ('Z133', 'CH', 'Svizzera') MATCHING (CODATECO);
UPDATE OR INSERT INTO CODICIPAESI (CODATECO, NAZIONE, DESCRIZIONE) VALUES ('Z110', 'FR', 'Francia') MATCHING (CODATECO);
UPDATE OR INSERT INTO CODIVA (CODICE, TIPOIVA, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES ('15', 'ES', 0, 'Escl. art.15') MATCHING (CODICE);
COMMIT;
SQL
