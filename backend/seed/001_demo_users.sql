-- Demo accounts for the local default (loaded with --seed; safe to run again).
-- All four sign in with the password "halvio-demo-2026" (argon2id hash below); local data only.

insert into auth.users (id, email, encrypted_password, email_confirmed_at, raw_user_meta_data)
values
    ('d0000000-0000-4000-8000-000000000001', 'layla@example.com',
     '$argon2id$v=19$m=65536,t=2,p=1$iAvforramPbDogub/iISBg$71zXigEeqzlatyG9ScHC0xjpu24ynSVXI2pSBmObZu4',
     now(), '{"name": "ليلى أحمد", "username": "layla"}'),
    ('d0000000-0000-4000-8000-000000000002', 'omar@example.com',
     '$argon2id$v=19$m=65536,t=2,p=1$iAvforramPbDogub/iISBg$71zXigEeqzlatyG9ScHC0xjpu24ynSVXI2pSBmObZu4',
     now(), '{"name": "عمر خالد", "username": "omar"}'),
    ('d0000000-0000-4000-8000-000000000003', 'sara@example.com',
     '$argon2id$v=19$m=65536,t=2,p=1$iAvforramPbDogub/iISBg$71zXigEeqzlatyG9ScHC0xjpu24ynSVXI2pSBmObZu4',
     now(), '{"name": "سارة يوسف", "username": "sara"}'),
    ('d0000000-0000-4000-8000-000000000004', 'yusuf@example.com',
     '$argon2id$v=19$m=65536,t=2,p=1$iAvforramPbDogub/iISBg$71zXigEeqzlatyG9ScHC0xjpu24ynSVXI2pSBmObZu4',
     now(), '{"name": "يوسف مراد", "username": "yusuf"}')
on conflict (id) do nothing;

insert into auth.identities (provider_id, user_id, identity_data, provider)
select u.id::text, u.id,
       jsonb_build_object('sub', u.id::text, 'email', u.email, 'email_verified', true,
                          'phone_verified', false),
       'email'
from auth.users u
where u.id in ('d0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
               'd0000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000004')
on conflict (provider_id, provider) do nothing;
