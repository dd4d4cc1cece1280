-- Demo data: one table per registry resource, named "provider.service.resource".
CREATE TABLE "aws.ec2.instances" (
  instance_id TEXT PRIMARY KEY, name TEXT, instance_type TEXT, state TEXT, region TEXT,
  launch_time TEXT, private_ip TEXT);
INSERT INTO "aws.ec2.instances" VALUES
  ('i-0a1b2c3d4e5f60001', 'web-1', 't3.micro', 'running', 'us-east-1', '2026-03-02T09:14:00Z', '10.0.1.11'),
  ('i-0a1b2c3d4e5f60002', 'web-2', 't3.micro', 'running', 'us-east-1', '2026-03-02T09:14:05Z', '10.0.1.12'),
  ('i-0a1b2c3d4e5f60003', 'batch-worker', 'c6i.2xlarge', 'stopped', 'us-east-1', '2026-01-17T22:40:00Z', '10.0.2.40'),
  ('i-0a1b2c3d4e5f60004', 'db-primary', 'r6g.xlarge', 'running', 'eu-west-1', '2025-11-30T07:00:00Z', '10.1.0.5'),
  ('i-0a1b2c3d4e5f60005', 'db-replica', 'r6g.xlarge', 'running', 'eu-west-1', '2025-11-30T07:05:00Z', '10.1.0.6'),
  ('i-0a1b2c3d4e5f60006', NULL, 't3.nano', 'terminated', 'ap-southeast-2', '2026-04-01T00:00:00Z', NULL);

CREATE TABLE "aws.ec2.volumes" (
  volume_id TEXT PRIMARY KEY, size_gib INTEGER, volume_type TEXT, attached_to TEXT, region TEXT);
INSERT INTO "aws.ec2.volumes" VALUES
  ('vol-0f00000000000001', 20, 'gp3', 'i-0a1b2c3d4e5f60001', 'us-east-1'),
  ('vol-0f00000000000002', 20, 'gp3', 'i-0a1b2c3d4e5f60002', 'us-east-1'),
  ('vol-0f00000000000003', 500, 'st1', 'i-0a1b2c3d4e5f60003', 'us-east-1'),
  ('vol-0f00000000000004', 1000, 'io2', 'i-0a1b2c3d4e5f60004', 'eu-west-1'),
  ('vol-0f00000000000005', 100, 'gp3', NULL, 'eu-west-1');

CREATE TABLE "aws.s3.buckets" (
  bucket_name TEXT PRIMARY KEY, region TEXT, created TEXT, versioning TEXT, object_count INTEGER);
INSERT INTO "aws.s3.buckets" VALUES
  ('acme-logs', 'us-east-1', '2024-05-10T12:00:00Z', 'Enabled', 1843221),
  ('acme-static-site', 'us-east-1', '2023-02-01T08:30:00Z', NULL, 412),
  ('acme-backups-eu', 'eu-west-1', '2022-09-19T16:45:00Z', 'Enabled', 98123),
  ('acme-tmp', 'ap-southeast-2', '2026-06-06T06:06:06Z', 'Suspended', 0);

CREATE TABLE "github.repos.repos" (
  full_name TEXT PRIMARY KEY, owner TEXT, private TEXT, language TEXT, stargazers_count INTEGER,
  updated_at TEXT);
INSERT INTO "github.repos.repos" VALUES
  ('acme/api', 'acme', 'true', 'Go', 312, '2026-12-01T10:00:00Z'),
  ('acme/web', 'acme', 'false', 'TypeScript', 1204, '2026-12-15T18:22:00Z'),
  ('acme/infra', 'acme', 'true', 'HCL', 27, '2026-11-20T09:10:00Z'),
  ('acme/docs', 'acme', 'false', NULL, 45, '2026-10-02T14:00:00Z');

CREATE TABLE "github.users.users" (
  login TEXT PRIMARY KEY, name TEXT, company TEXT, public_repos INTEGER);
INSERT INTO "github.users.users" VALUES
  ('octo-ana', 'Ana Souza', 'Acme', 14),
  ('kenji-t', 'Kenji Tanaka', NULL, 3),
  ('mfischer', 'Marie Fischer', 'Acme', 41);

CREATE TABLE "google.compute.instances" (
  name TEXT, machine_type TEXT, status TEXT, zone TEXT, project TEXT);
INSERT INTO "google.compute.instances" VALUES
  ('analytics-1', 'e2-standard-4', 'RUNNING', 'us-central1-a', 'acme-data'),
  ('analytics-2', 'e2-standard-4', 'TERMINATED', 'us-central1-a', 'acme-data'),
  ('gateway', 'e2-micro', 'RUNNING', 'europe-west1-b', 'acme-edge');

CREATE TABLE "google.storage.buckets" (
  name TEXT, location TEXT, storage_class TEXT, project TEXT);
INSERT INTO "google.storage.buckets" VALUES
  ('acme-data-lake', 'US', 'STANDARD', 'acme-data'),
  ('acme-archive', 'EU', 'ARCHIVE', 'acme-data');

CREATE TABLE "okta.user.users" (
  id TEXT PRIMARY KEY, login TEXT, status TEXT, last_login TEXT);
INSERT INTO "okta.user.users" VALUES
  ('00u1a2b3c4', 'ana.souza@acme.example', 'ACTIVE', '2026-12-16T08:01:00Z'),
  ('00u1a2b3c5', 'kenji.tanaka@acme.example', 'ACTIVE', '2026-12-10T21:44:00Z'),
  ('00u1a2b3c6', 'old.contractor@acme.example', 'DEPROVISIONED', NULL);

CREATE TABLE "vorlane_preview.preview.echo" (value TEXT);
INSERT INTO "vorlane_preview.preview.echo" VALUES ('hello');
