-- Demo posts for the local default: a community and a space of the demo users and some four
-- hundred Arabic posts of every kind spread over the last weeks (safe to run again).

insert into public.communities (id, owner_id, name, avatar_url)
values ('c0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
        'محبو القراءة', 'https://picsum.photos/seed/halvio-community/200')
on conflict (id) do nothing;
insert into public.spaces (id, owner_id, name, avatar_url, post_permission)
values ('e0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
        'مساحة المبرمجين', 'https://picsum.photos/seed/halvio-space/200', 'members')
on conflict (id) do nothing;
insert into public.community_members (community_id, user_id, role)
values ('c0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001', 'admin'),
       ('c0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002', 'member')
on conflict (community_id, user_id) do nothing;
insert into public.space_followers (space_id, follower_id)
values ('e0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001')
on conflict (space_id, follower_id) do nothing;
insert into public.follows (follower_id, following_id)
values ('d0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002'),
       ('d0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001')
on conflict (follower_id, following_id) do nothing;

-- Post n of 400: its kind comes from n, its author alternates, one every ~90 minutes.
with texts(i, body) as (
    values (0, 'صباح الخير للجميع! يوم جديد مليء بالأمل ☀️'),
           (1, 'أنهيت اليوم قراءة رواية رائعة، أنصح بها بشدة #قراءة'),
           (2, 'من يشاركني فنجان قهوة عربية؟ ☕'),
           (3, 'تعلمت اليوم شيئاً جديداً عن البرمجة بلغة C++ #برمجة'),
           (4, 'الطقس جميل جداً في عمّان هذا المساء'),
           (5, 'شكراً لكل من هنأني بعيد ميلادي ❤️'),
           (6, 'رحلة إلى البحر الميت، تجربة لا تنسى'),
           (7, 'ما هو كتابكم المفضل لهذا العام؟'),
           (8, 'العمل الجماعي سر النجاح'),
           (9, 'مشاركة صور من معرض الكتاب #معرض_الكتاب')),
     seq as (select n from generate_series(1, 400) n),
     rows as (
        select n,
               ('f0000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid as id,
               case when n % 2 = 0 then 'd0000000-0000-4000-8000-000000000001'
                    else 'd0000000-0000-4000-8000-000000000002' end::uuid as author,
               (select body from texts where i = n % 10) as body,
               n % 12 as kind,
               now() - (n * interval '90 minutes') as at
        from seq)
insert into public.posts (id, user_id, content, type, media_url, media_urls, link_url, link_meta,
                          bg_color, shared_post_id, posts_privacy, is_anonymous, anonymous_name,
                          community_id, space_id, created_at, updated_at)
select r.id, r.author, r.body,
       case r.kind when 2 then 'image' when 3 then 'image' when 4 then 'video' when 5 then 'audio'
                   when 6 then 'link' when 7 then 'shared' else 'text' end,
       case r.kind when 2 then 'https://picsum.photos/seed/halvio-' || r.n || '/800/600'
                   when 4 then 'https://samplelib.com/lib/preview/mp4/sample-5s.mp4'
                   when 5 then 'https://samplelib.com/lib/preview/mp3/sample-3s.mp3' end,
       case r.kind when 3 then jsonb_build_array('https://picsum.photos/seed/halvio-' || r.n || 'a/800/600',
                                                 'https://picsum.photos/seed/halvio-' || r.n || 'b/800/600') end,
       case r.kind when 6 then 'https://ar.wikipedia.org/wiki/القراءة' end,
       case r.kind when 6 then jsonb_build_object('title', 'القراءة - ويكيبيديا',
                                                  'description', 'مقالة عن القراءة') end,
       case r.kind when 1 then (array['#1E88E5', '#8E24AA', '#43A047', '#F4511E'])[1 + r.n % 4] end,
       -- A re-share points at an older post of the other author.
       case r.kind when 7 then ('f0000000-0000-4000-8000-' || lpad((r.n + 1)::text, 12, '0'))::uuid end,
       case r.kind when 8 then 'followers' else 'everyone' end,
       r.kind = 9, case r.kind when 9 then 'صديق مجهول' end,
       case r.kind when 10 then 'c0000000-0000-4000-8000-000000000001'::uuid end,
       case r.kind when 11 then 'e0000000-0000-4000-8000-000000000001'::uuid end,
       r.at, r.at
from rows r
order by r.n desc
on conflict (id) do nothing;
