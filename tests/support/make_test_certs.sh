#!/usr/bin/env bash
# Makes a test certificate authority and server certificates for the loopback update server:
# ca.pem (the authority), valid (127.0.0.1 and localhost, signed by it), expired (the same
# names, validity over in 2021), wrongname (signed, but for another host) and selfsigned (the
# right names, signed by itself). Each server has <name>.pem and <name>.key.
set -euo pipefail
out=${1:?usage: make_test_certs.sh <folder>}
rm -rf "$out"
mkdir -p "$out/ca"
cd "$out"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

key ca.key
openssl req -x509 -new -key ca.key -sha256 -days 3650 -subj "/CN=Corvane Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -out ca.pem

touch ca/index.txt
echo 1000 > ca/serial
cat > ca.cnf <<CNF
[ca]
default_ca = test_ca
[test_ca]
dir = ca
database = ca/index.txt
new_certs_dir = ca
serial = ca/serial
certificate = ca.pem
private_key = ca.key
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = copy
[anything]
commonName = supplied
[server]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
CNF

signed() {  # name san startdate enddate
  key "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=$1" -addext "subjectAltName=$2" -out "$1.csr"
  openssl ca -batch -config ca.cnf -extensions server -notext -startdate "$3" -enddate "$4" \
    -in "$1.csr" -out "$1.pem" 2>/dev/null
}

signed valid "IP:127.0.0.1,DNS:localhost" 20240101000000Z 20991231000000Z
signed expired "IP:127.0.0.1,DNS:localhost" 20200101000000Z 20210101000000Z
signed wrongname "DNS:updates.invalid" 20240101000000Z 20991231000000Z

key selfsigned.key
openssl req -x509 -new -key selfsigned.key -sha256 -days 3650 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" -out selfsigned.pem
echo "test certificates in $out"
